#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace kelvo {

class LargeRecordingAvatar;
class RecordingAvatar;

// What the patient view shows for a placeholder patient while its AI session runs: the
// recording avatar, "Unidentified Patient" and the button that stops and processes the
// recording.
class UnidentifiedRecordingView : public QWidget
{
    Q_OBJECT

public:
    explicit UnidentifiedRecordingView(QWidget *parent = nullptr);

    // The avatar's click and the stop button.
    std::function<void()> onStop;
    // A long press of the secondary mouse button on the avatar.
    std::function<void()> onStopProcessing;

    QPushButton *stopButton() const { return m_stop; }
    RecordingAvatar *avatar() const { return m_avatar; }

private:
    RecordingAvatar *m_avatar;
    QPushButton *m_stop;
};

} // namespace kelvo
