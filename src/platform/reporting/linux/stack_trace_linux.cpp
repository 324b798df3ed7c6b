#include "platform/reporting/stack_trace.h"

#include "platform/reporting/linux/elf_symbol_table.h"
#include "platform/reporting/linux/throw_site_recorder.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace kelvo::reporting {

namespace {

QString demangle(const char *name)
{
    if (!name)
        return {};
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    QString text = QString::fromUtf8(status == 0 && demangled ? demangled.get() : name);
    // The optimiser's copies ("f() [clone .cold]", "f() [clone .isra.0]") are the function f.
    const qsizetype clone = text.indexOf(QStringLiteral(" [clone "));
    if (clone > 0)
        text.truncate(clone);
    return text;
}

// "libkelvo_app.so.1" gives "kelvo_app"; an executable keeps its name.
QString moduleName(const QString &fileName)
{
    QString name = fileName;
    const qsizetype so = name.indexOf(QStringLiteral(".so"));
    if (so > 0)
        name.truncate(so);
    if (name.startsWith(QStringLiteral("lib")) && so > 0)
        name.remove(0, 3);
    return name;
}

QString executableName()
{
    return QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName() : QString();
}

// The function holding a code address: from the object's full symbol table, which also names
// functions local to their file, else from the dynamic linker's exported symbols.
QString functionName(const Dl_info &info, const QString &objectPath, quintptr codeAddress)
{
    if (const ElfSymbolTable *table = ElfSymbolTable::of(objectPath)) {
        const quintptr offset = codeAddress - reinterpret_cast<quintptr>(info.dli_fbase);
        const QByteArray name = table->functionAt(offset, codeAddress);
        if (!name.isEmpty())
            return demangle(name.constData());
    }
    return demangle(info.dli_sname);
}

} // namespace

__attribute__((noinline)) StackAddresses captureStack()
{
    void *frames[kThrowSiteDepth + 1];
    const int count = backtrace(frames, int(kThrowSiteDepth + 1));
    StackAddresses addresses;
    // Frame 0 lies in this function.
    for (int i = 1; i < count; ++i)
        addresses.append(reinterpret_cast<quintptr>(frames[i]));
    return addresses;
}

std::optional<StackAddresses> throwSiteStack(const std::exception_ptr &exception)
{
    if (!exception)
        return std::nullopt;
    // The thrown object of a class type is the complete object a reference to it points into.
    const void *object = nullptr;
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception &error) {
        object = dynamic_cast<const void *>(&error);
    } catch (...) {
        return std::nullopt;
    }
    void *frames[kThrowSiteDepth];
    const std::size_t count = recordedThrowSite(object, frames, kThrowSiteDepth);
    if (count == 0)
        return std::nullopt;
    StackAddresses addresses;
    for (std::size_t i = 0; i < count; ++i)
        addresses.append(reinterpret_cast<quintptr>(frames[i]));
    return addresses;
}

QList<StackFrame> symbolizeStack(const StackAddresses &addresses, bool withModules)
{
    const QString executable = executableName();
    QList<StackFrame> frames;
    frames.reserve(addresses.size());
    for (auto it = addresses.crbegin(); it != addresses.crend(); ++it) {
        StackFrame frame;
        frame.instructionAddress = *it;
        // A return address points after the call; the call itself is one byte before.
        const quintptr codeAddress = *it - 1;
        Dl_info info{};
        if (dladdr(reinterpret_cast<void *>(codeAddress), &info) != 0) {
            // The dynamic linker names the executable by its argv[0]; read it through /proc.
            const QString named = info.dli_fname ? QString::fromLocal8Bit(info.dli_fname) : QString();
            const bool isExecutable = named.isEmpty() || QFileInfo(named).fileName() == executable;
            const QString path = isExecutable ? QStringLiteral("/proc/self/exe") : named;
            const QString object = isExecutable ? executable : QFileInfo(named).fileName();
            frame.function = functionName(info, path, codeAddress);
            const QString module = moduleName(object);
            frame.inApp = object == executable || module.startsWith(QStringLiteral("kelvo"));
            if (withModules) {
                frame.package = object;
                frame.module = module;
            }
        }
        frames.append(frame);
    }
    return frames;
}

QString exceptionTypeName(const std::exception_ptr &exception)
{
    if (!exception)
        return QStringLiteral("unknown");
    try {
        std::rethrow_exception(exception);
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        return type ? demangle(type->name()) : QStringLiteral("unknown");
    }
}

} // namespace kelvo::reporting
