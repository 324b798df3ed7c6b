/*
 * Runs a microphone test through four states: Idle, then Starting, then Testing, then Stopping,
 * then back to Idle. startTest and stopTest check the state and launch the detached coroutines
 * runStart and runStop. After each await, these check a WidgetRef guard, because the box may have
 * been destroyed meanwhile. setState is the one place that updates the button, the "Recording…"
 * header, the hint and the visualizer, and it emits stateChanged only on a real change. The
 * visualizer runs in a child Scope in which recorderAmplitudeProvider is overridden with
 * microphoneTestAmplitudes. The player is created on first use and shared with the coroutines.
 */
#include "desktop/features/settings/dialog/microphone_test_box.h"

#include "core/providers/local_settings.h"
#include "core/providers/recording_service_providers.h"
#include "core/providers/snackbar_provider.h"
#include "core/theme/theme_color.h"
#include "core/theme/theme_kind.h"
#include "desktop/features/recording_indicators/recording_visualizer.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/audio/audio_player.h"
#include "platform/log/console_log.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QStackedLayout>

namespace kelvo {

namespace {

const QColor kStopRed(0xC6, 0x28, 0x28);
const QString kIdleHint = QStringLiteral("Click Start to test your microphone quality.");
// The refusal messages replace the hint and stay there until the next start restores kIdleHint.
const QString kNoDevice = QStringLiteral("No microphone found. Connect a microphone and try again.");
const QString kNoPermission = QStringLiteral("Kelvo has no access to the microphone. Allow it and try again.");
const QString kStartFailed = QStringLiteral("The microphone test could not start.");
const QString kPlaybackFailed = QStringLiteral("The test recording could not be played.");

// Ends a test whose box has gone: its sound is discarded.
QCoro::Task<> discardTest(std::shared_ptr<AudioRecordService> service)
{
    // The recorded bytes that stop returns are dropped. The service is taken by value, so it
    // outlives the box that launched this.
    QCoro::Task<std::optional<QByteArray>> stopped = service->stop();
    co_await std::move(stopped);
}

QCoro::Task<> releasePlayer(std::shared_ptr<AudioPlayer> player)
{
    // This runs detached with no caller to catch errors, so a failed dispose is only logged.
    try {
        QCoro::Task<> disposed = player->dispose();
        co_await std::move(disposed);
    } catch (...) {
        consoleLog(QStringLiteral("Error releasing the test player: ") + describeException(std::current_exception()));
    }
}

} // namespace

MicrophoneTestBox::MicrophoneTestBox(QWidget *parent)
    : QWidget(parent)
    , m_title(new PlainLabel(QStringLiteral("Test Microphone"), this))
    , m_recording(new PlainLabel(QStringLiteral("Recording... (Max 10s)"), this))
    , m_button(new QPushButton(this))
    , m_beside(new QStackedLayout)
    , m_hint(new PlainLabel(kIdleHint, this))
    , m_visualizerHost(new QWidget(this))
    , m_ref(this)
{
    setObjectName(QStringLiteral("microphoneTestBox"));
    // Without WA_StyledBackground, a plain QWidget would not paint the stylesheet background set
    // under this object name.
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_title->setTextStyle(15, 700);
    m_recording->setTextStyle(13, 600);
    m_recording->hide();
    header->addWidget(m_title);
    header->addWidget(m_recording);
    header->addStretch(1);
    column->addLayout(header);

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setProperty(themekind::property, themekind::filledButton);
    m_button->setMinimumWidth(140);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    m_hint->setWordWrap(true);
    m_hint->setTextStyle(13);
    m_hint->setFixedWidth(kVisualizerWidth);
    m_visualizerHost->setFixedSize(kVisualizerWidth, kVisualizerHeight);
    // The layout belongs to the host. showVisualizer adds the visualizer to it and removes it
    // again.
    new QVBoxLayout(m_visualizerHost);
    m_visualizerHost->layout()->setContentsMargins(0, 0, 0, 0);
    m_beside->addWidget(m_hint);
    m_beside->addWidget(m_visualizerHost);
    row->addLayout(m_beside);
    row->addStretch(1);
    column->addLayout(row);

    // The button is disabled while starting or stopping, so a click here either starts from Idle
    // or stops from Testing.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (isTesting())
            stopTest();
        else
            startTest();
    });
    ThemeFollower::attach(this, [this] {
        const ColorScheme &colors = activeTheme().colors;
        setStyleSheet(QStringLiteral("QWidget#microphoneTestBox { background: %1; border-radius: 12px; }")
                          .arg(styleSheetColor(withOpacity(colors.primary, 0.08))));
        setTextColor(m_recording, colors.error);
        setTextColor(m_hint, colors.onSurfaceVariant);
        // Reapplies the button's look, because the idle mic icon is tinted with the theme's
        // onPrimary colour.
        setState(m_state); // the button's colours
    });
    // m_state is already Idle, so no stateChanged is emitted; the call only sets up the button and
    // the hint page.
    setState(State::Idle);
}

MicrophoneTestBox::~MicrophoneTestBox()
{
    // Cancelling first means the auto-stop callback can never reach a destroyed box.
    m_timer.cancel();
    // The levels' scope goes after the visualizer that reads it.
    delete m_visualizer;
    m_visualizer = nullptr;
    m_testScope.reset();
    // Only Testing needs this. A test still starting is discarded by runStart once its guard
    // fails, and in Stopping, runStop has already asked the service to stop.
    if (m_state == State::Testing && m_ref.hasScope())
        runDetached(discardTest(m_ref.read(audioRecorderProvider)));
    // The player is moved into the detached task, which keeps it alive until dispose finishes.
    if (m_player)
        runDetached(releasePlayer(std::move(m_player)));
}

QString MicrophoneTestBox::headerText() const
{
    // isVisible is also false while the box itself is hidden, and then only the title is returned.
    return m_recording->isVisible() ? m_title->text() + QLatin1Char(' ') + m_recording->text() : m_title->text();
}

QString MicrophoneTestBox::hintText() const
{
    return m_hint->text();
}

void MicrophoneTestBox::startTest()
{
    if (m_state != State::Idle)
        return; // a test is starting or running already
    setState(State::Starting);
    runDetached(runStart());
}

void MicrophoneTestBox::stopTest()
{
    if (m_state != State::Testing)
        return;
    // Cancels the ten-second timer so it cannot fire a second stop after a manual one.
    m_timer.cancel();
    setState(State::Stopping);
    runDetached(runStop());
}

std::shared_ptr<AudioPlayer> MicrophoneTestBox::player()
{
    // The player is created once from the factory and kept until the destructor releases it.
    if (!m_player)
        m_player = std::shared_ptr<AudioPlayer>(m_ref.read(audioPlayerFactoryProvider)());
    return m_player;
}

QCoro::Task<> MicrophoneTestBox::runStart()
{
    // Everything the coroutine needs is read before the first await, while the ref is surely
    // usable.
    auto alive = m_ref.guard();
    const std::shared_ptr<AudioRecordService> service = m_ref.read(audioRecorderProvider);
    const std::shared_ptr<AudioPlayer> playback = player();
    const std::optional<QString> selectedId = m_ref.read(selectedMicrophoneIdProvider);
    try {
        // Any earlier playback ends first.
        QCoro::Task<> stopped = playback->stop();
        co_await std::move(stopped);
    } catch (...) {
        consoleLog(QStringLiteral("Error stopping the test playback: ") + describeException(std::current_exception()));
    }
    // The outcome is recorded here and handled after the try, so the guard check comes before any
    // message is shown.
    bool started = false;
    QString failure;
    try {
        QCoro::Task<QList<InputDevice>> listing = service->getMicrophones();
        const QList<InputDevice> devices = co_await std::move(listing);
        if (!alive)
            co_return;
        if (devices.isEmpty()) {
            refuse(kNoDevice);
            co_return;
        }
        // The stored device is used when it is listed. Otherwise the first device is used; for
        // example, with a stored id "x" and devices [a, b], a records.
        InputDevice device = devices.first();
        for (const InputDevice &listed : devices) {
            if (selectedId && listed.id == *selectedId) {
                device = listed;
                break;
            }
        }
        QCoro::Task<bool> starting = service->start(device);
        // start reporting false is taken as missing microphone permission.
        started = co_await std::move(starting);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // The box is gone: a recording that did start is stopped and discarded, and nothing on screen
    // is touched.
    if (!alive) {
        if (started) {
            QCoro::Task<> discarded = discardTest(service);
            co_await std::move(discarded);
        }
        co_return;
    }
    if (!failure.isEmpty()) {
        consoleLog(QStringLiteral("Error starting the microphone test: ") + failure);
        refuse(kStartFailed);
        co_return;
    }
    if (!started) {
        refuse(kNoPermission);
        co_return;
    }
    setState(State::Testing);
    // The callback checks the state, so a timer firing after a manual stop does nothing.
    m_timer = Clock::instance().startTimer(kTestLength, [this] {
        if (m_state == State::Testing)
            stopTest();
    });
}

QCoro::Task<> MicrophoneTestBox::runStop()
{
    auto alive = m_ref.guard();
    const std::shared_ptr<AudioRecordService> service = m_ref.read(audioRecorderProvider);
    const std::shared_ptr<AudioPlayer> playback = player();
    QCoro::Task<std::optional<QByteArray>> stopping = service->stop();
    // An empty result means there is nothing to play, and the box just returns to Idle.
    const std::optional<QByteArray> wav = co_await std::move(stopping);
    if (!alive)
        co_return;
    // The box goes Idle before playback loads, so a new test can start while the recording plays.
    setState(State::Idle);
    if (!wav)
        co_return;
    try {
        QCoro::Task<> loaded = playback->setSourceBytes(*wav, QStringLiteral("wav"));
        co_await std::move(loaded);
        QCoro::Task<> playing = playback->resume();
        co_await std::move(playing);
    } catch (...) {
        consoleLog(QStringLiteral("Error playing the test recording: ") + describeException(std::current_exception()));
        // The guard is checked again because the awaits inside the try may have outlived the box.
        if (alive)
            m_ref.read(snackbarMessageProvider)->setMessage(kPlaybackFailed);
    }
    // Emitted after a playback failure too, but not when the stop returned no sound.
    if (alive)
        emit playbackStarted();
}

void MicrophoneTestBox::refuse(const QString &message)
{
    m_ref.read(snackbarMessageProvider)->setMessage(message);
    setState(State::Idle);
    // The message is set after setState, because only the Starting state resets the hint.
    m_hint->setText(message);
}

void MicrophoneTestBox::setState(State state)
{
    const bool changed = state != m_state;
    m_state = state;
    // Testing includes Stopping, so "Stop & Play" and the visualizer stay up until the recording
    // is back.
    const bool testing = isTesting();
    const ColorScheme &colors = activeTheme().colors;
    m_recording->setVisible(testing);
    if (testing) {
        m_button->setText(QStringLiteral("Stop && Play")); // "&&": a plain ampersand, no mnemonic
        // Red in both themes: the theme's error colour turns pale in the dark one.
        m_button->setIcon(materialicon::icon(QStringLiteral("stop"), Qt::white));
        m_button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }")
                                    .arg(styleSheetColor(kStopRed)));
    } else {
        m_button->setText(QStringLiteral("Start Test"));
        m_button->setIcon(materialicon::icon(QStringLiteral("mic"), colors.onPrimary));
        m_button->setStyleSheet(QString());
    }
    // Disabled while starting or stopping, so repeated clicks cannot launch a second coroutine.
    m_button->setEnabled(state == State::Idle || state == State::Testing);
    if (state == State::Starting)
        m_hint->setText(kIdleHint);
    showVisualizer(testing);
    if (changed)
        emit stateChanged(state);
}

void MicrophoneTestBox::showVisualizer(bool shown)
{
    // The visualizer is built only when shown, when none exists yet, and when the ref has a scope.
    // The test scope is made once and kept, and the visualizer is deleted when hidden. With no
    // visualizer, for example without a scope, the hint page stays shown.
    if (shown && !m_visualizer && m_ref.hasScope()) {
        if (!m_testScope) {
            m_testScope = std::make_unique<Scope>(m_ref.scope(),
                                                  QList<Override>{recorderAmplitudeProvider.overrideWith(microphoneTestAmplitudes)});
            m_testScope->attachTo(m_visualizerHost);
        }
        m_visualizer = new RecordingVisualizer(m_visualizerHost);
        m_visualizerHost->layout()->addWidget(m_visualizer);
    } else if (!shown && m_visualizer) {
        delete m_visualizer;
        m_visualizer = nullptr;
    }
    m_beside->setCurrentWidget(m_visualizer ? m_visualizerHost : static_cast<QWidget *>(m_hint));
}

} // namespace kelvo
