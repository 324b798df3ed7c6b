#pragma once

#include <QWidget>

namespace kelvo {

class LargeRecordingAvatar;
class NavRail;
class PlainLabel;
class Shimmer;

// The screen of a session's start (route /startAi in a wide window), shown while the first
// press of the Start key captures the screen and identifies the patient: the wide layout (the
// navigation column beside the empty selection) as a shimmering placeholder, and centred over
// it a rounded box with "Starting AI session..." / "Searching for patient..." above the large
// recording indicator.
class StartAIScreen : public QWidget
{
    Q_OBJECT

public:
    static inline const QString kMessage = QStringLiteral("Starting AI session...\nSearching for patient...");
    static constexpr int kAvatarSize = 50;

    explicit StartAIScreen(QWidget *parent = nullptr);

    Shimmer *shimmer() const { return m_shimmer; }
    QWidget *box() const { return m_box; }
    PlainLabel *message() const { return m_message; }
    LargeRecordingAvatar *avatar() const { return m_avatar; }

private:
    void restyle();

    Shimmer *m_shimmer;
    QWidget *m_box;
    PlainLabel *m_message;
    LargeRecordingAvatar *m_avatar;
};

} // namespace kelvo
