#include "platform/audio/linux/ffmpeg_codecs.h"

#include "platform/audio/audio_error.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <future>
#include <mutex>

namespace kelvo {

namespace {

struct LoadedModule
{
    const FfmpegCodecs *codecs = nullptr;
    QString error;
};

// The module sits beside the library this code is in (the build's folder, or where the
// installation put both).
LoadedModule loadModule()
{
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void *>(&loadModule), &self) || !self.dli_fname)
        return {nullptr, QStringLiteral("the application library's folder is unknown")};
    const QString path = QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath() + QStringLiteral("/libkelvo_ffmpeg.so");
    // Everything bound now, on this thread, rather than at the first calls on the UI thread.
    void *module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return {nullptr, QString::fromLocal8Bit(dlerror())};
    using Entry = const FfmpegCodecs *(*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(module, kFfmpegCodecsEntry));
    if (!entry)
        return {nullptr, path + QStringLiteral(" has no entry point")};
    return {entry(), {}};
}

std::once_flag s_loadStarted;
std::shared_future<LoadedModule> s_loaded;

} // namespace

void preloadFfmpegCodecs()
{
    std::call_once(s_loadStarted, [] { s_loaded = std::async(std::launch::async, loadModule).share(); });
}

const FfmpegCodecs &ffmpegCodecs()
{
    preloadFfmpegCodecs();
    const LoadedModule &loaded = s_loaded.get();
    if (!loaded.codecs)
        throw AudioError(QStringLiteral("The audio encoder could not be loaded: ") + loaded.error);
    return *loaded.codecs;
}

} // namespace kelvo
