#pragma once

#include "desktop/binding/widget_ref.h"
#include "platform/async/clock.h"

#include <QWidget>

#include <chrono>
#include <memory>

class QPushButton;
class QStackedLayout;

namespace kelvo {

class AudioPlayer;
class PlainLabel;
class RecordingVisualizer;
class Scope;

// The ten-second microphone test: "Start Test" records from the chosen input device (the first
// listed when the chosen one is gone) while a visualizer shows the test recorder's levels;
// "Stop & Play", or ten seconds on the Clock, stops it and plays back what was kept.
//
// A test starts only once: a second "Start Test" while one starts is ignored. Without an input
// device or without microphone permission it stays idle and says so (a snack bar and the line
// beside the button). When the box goes away (another tab, the dialog closed) a running test is
// stopped and its sound discarded, its timer cancelled and the player released.
class MicrophoneTestBox : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTestLength{10000};
    static constexpr int kVisualizerWidth = 300;
    static constexpr int kVisualizerHeight = 40;

    enum class State { Idle, Starting, Testing, Stopping };

    explicit MicrophoneTestBox(QWidget *parent = nullptr);
    ~MicrophoneTestBox() override;

    State state() const { return m_state; }
    bool isTesting() const { return m_state == State::Testing || m_state == State::Stopping; }
    QPushButton *button() const { return m_button; }
    QString headerText() const;
    QString hintText() const;
    RecordingVisualizer *visualizer() const { return m_visualizer; }

    void startTest();
    void stopTest();

signals:
    void stateChanged(kelvo::MicrophoneTestBox::State state);
    // Playback of a finished test started (or failed to).
    void playbackStarted();

private:
    QCoro::Task<> runStart();
    QCoro::Task<> runStop();
    void setState(State state);
    void showIdle(const QString &hint);
    void showVisualizer(bool shown);
    void refuse(const QString &message);
    std::shared_ptr<AudioPlayer> player();

    State m_state = State::Idle;
    PlainLabel *m_title;
    PlainLabel *m_recording;
    QPushButton *m_button;
    QStackedLayout *m_beside;
    PlainLabel *m_hint;
    QWidget *m_visualizerHost;
    RecordingVisualizer *m_visualizer = nullptr;
    std::unique_ptr<Scope> m_testScope;
    std::shared_ptr<AudioPlayer> m_player;
    ClockTimer m_timer;
    WidgetRef m_ref;
};

} // namespace kelvo
