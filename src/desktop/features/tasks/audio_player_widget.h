#pragma once

#include "platform/audio/audio_player.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>

class QSlider;
class QToolButton;

namespace kelvo {

class PlainLabel;

// Plays a local recording: a play/pause button and a slider that follows the position and
// seeks when dragged. The player is made with the widget, starts loading the file at once and
// goes with the widget. A recording that cannot be loaded is said so under the controls.
class AudioPlayerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AudioPlayerWidget(const QString &audioPath, QWidget *parent = nullptr);
    // With a player of the caller's (tests).
    AudioPlayerWidget(const QString &audioPath, std::unique_ptr<AudioPlayer> player, QWidget *parent = nullptr);
    ~AudioPlayerWidget() override;

    QString audioPath() const { return m_path; }
    bool isPlaying() const { return m_playing; }
    std::chrono::milliseconds position() const { return m_position; }
    std::chrono::milliseconds duration() const { return m_duration; }
    QToolButton *playButton() const { return m_button; }
    QSlider *slider() const { return m_slider; }
    // Shown when the recording could not be loaded.
    PlainLabel *problemLabel() const { return m_problem; }
    AudioPlayer *player() const { return m_player.get(); }

private:
    QCoro::Task<> load();
    QCoro::Task<> togglePlaying();
    QCoro::Task<> seekTo(std::chrono::milliseconds position);
    void refresh();

    QString m_path;
    std::shared_ptr<AudioPlayer> m_player; // shared with its steps still running
    bool m_playing = false;
    std::chrono::milliseconds m_position{0};
    std::chrono::milliseconds m_duration{0};
    bool m_updatingSlider = false;
    QToolButton *m_button;
    QSlider *m_slider;
    PlainLabel *m_problem;
};

} // namespace kelvo
