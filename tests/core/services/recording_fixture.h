#pragma once

// A root scope whose recorder services get fake recorders, a preference store in a temporary
// folder, a manual clock, and a temporary folder of their own (TMPDIR) for the recordings.
#include "fake_audio_recorder.h"

#include "core/providers/recording_service_providers.h"
#include "core/providers/shared_preferences_provider.h"
#include "platform/async/manual_clock.h"
#include "platform/state/state.h"
#include "platform/system/qsettings_preference_store.h"

#include <QTemporaryDir>

#include <memory>

namespace kelvo::test {

class RecordingFixture
{
public:
    RecordingFixture()
        : m_installed(clock)
        , m_previousTmp(qgetenv("TMPDIR"))
        , m_previousRuntime(qgetenv("XDG_RUNTIME_DIR"))
    {
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        // The runtime folder is not used unless a test sets it.
        qunsetenv("XDG_RUNTIME_DIR");
        store = std::make_shared<QSettingsPreferenceStore>(prefs.filePath(QStringLiteral("prefs.ini")));
        scope = std::make_unique<Scope>(QList<Override>{
            sharedPreferencesProvider.overrideWithValue(store),
            audioRecorderFactoryProvider.overrideWithValue([this]() -> std::unique_ptr<AudioRecorder> {
                auto recorder = std::make_unique<FakeAudioRecorder>(script);
                recorders.append(recorder.get());
                return recorder;
            }),
        });
    }

    ~RecordingFixture()
    {
        scope.reset();
        restore("TMPDIR", m_previousTmp);
        restore("XDG_RUNTIME_DIR", m_previousRuntime);
    }

    // The recorder of the service made last.
    FakeAudioRecorder &recorder() { return *recorders.last(); }

    ManualClock clock{QDateTime::fromMSecsSinceEpoch(1712345678901)};
    QTemporaryDir tmp;
    QTemporaryDir prefs;
    std::shared_ptr<FakeAudioRecorder::Script> script = std::make_shared<FakeAudioRecorder::Script>();
    QList<FakeAudioRecorder *> recorders;
    std::shared_ptr<QSettingsPreferenceStore> store;
    std::unique_ptr<Scope> scope;

private:
    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    ScopedClock m_installed;
    QByteArray m_previousTmp;
    QByteArray m_previousRuntime;
};

} // namespace kelvo::test
