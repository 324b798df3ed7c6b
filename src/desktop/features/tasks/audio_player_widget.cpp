/*
 * Ties a play/pause button and a position slider to an AudioPlayer. The player's signals update
 * m_playing, m_position and m_duration, and refresh redraws the controls from those fields.
 * Clicks, slider drags and the first load start coroutines that run detached. Each coroutine keeps
 * its own shared_ptr to the player and, where it touches the widget after an await, checks a
 * QPointer. The destructor disconnects and hands the player to a detached dispose, and a
 * ThemeFollower restyles the slider when the theme changes.
 */
#include "desktop/features/tasks/audio_player_widget.h"

#include "core/theme/theme_color.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvo {

// Delegates to the second constructor with the player that createAudioPlayer makes.
AudioPlayerWidget::AudioPlayerWidget(const QString &audioPath, QWidget *parent)
    : AudioPlayerWidget(audioPath, createAudioPlayer(), parent)
{
}

AudioPlayerWidget::AudioPlayerWidget(const QString &audioPath, std::unique_ptr<AudioPlayer> player, QWidget *parent)
    : QWidget(parent)
    , m_path(audioPath)
    , m_player(std::move(player))
    , m_button(new QToolButton(this))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_problem(new PlainLabel(QStringLiteral("The recording could not be loaded."), this))
{
    setObjectName(QStringLiteral("audioPlayer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    column->addLayout(row);
    column->addWidget(m_problem);
    m_problem->setTextStyle(12);
    // The label stays hidden until loading or playing fails.
    m_problem->hide();

    m_button->setObjectName(QStringLiteral("playPause"));
    m_button->setAutoRaise(true);
    m_button->setFixedSize(48, 48);
    m_button->setIconSize(QSize(32, 32));
    m_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_button);
    // The range is a placeholder; refresh sets the maximum to the duration in milliseconds once
    // one is known.
    m_slider->setRange(0, 1);
    row->addWidget(m_slider, 1);

    connect(m_button, &QToolButton::clicked, this, [this] { runDetached(togglePlaying()); });
    // The m_updatingSlider guard stops refresh's own setValue from being taken for a drag, which
    // would otherwise seek the player to every position it reports.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_updatingSlider)
            runDetached(seekTo(std::chrono::milliseconds(value)));
    });
    // With a null player nothing is connected or loaded, and togglePlaying and seekTo return at
    // once.
    if (m_player) {
        connect(m_player.get(), &AudioPlayer::stateChanged, this, [this](PlayerState state) {
            m_playing = state == PlayerState::Playing;
            refresh();
        });
        connect(m_player.get(), &AudioPlayer::positionChanged, this, [this](qint64 ms) {
            m_position = std::chrono::milliseconds(ms);
            refresh();
        });
        connect(m_player.get(), &AudioPlayer::durationChanged, this, [this](qint64 ms) {
            m_duration = std::chrono::milliseconds(ms);
            refresh();
        });
        runDetached(load());
    }
    ThemeFollower::attach(this, [this] {
        const ColorScheme &c = activeTheme().colors;
        // %1 is the primary colour for the filled part and the handle, %2 is primary at 24 % for
        // the groove, and %3 is onSurface at 38 % for the disabled state.
        m_slider->setStyleSheet(
            QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %2; border-radius: 2px; }"
                           "QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }"
                           "QSlider::handle:horizontal { background: %1; width: 16px; height: 16px; margin: -6px 0px;"
                           " border-radius: 8px; }"
                           "QSlider::handle:horizontal:disabled, QSlider::sub-page:horizontal:disabled { background: %3; }")
                .arg(styleSheetColor(c.primary), styleSheetColor(withOpacity(c.primary, 0.24)),
                     styleSheetColor(withOpacity(c.onSurface, 0.38))));
        refresh();
    });
    refresh();
}

namespace {

// Lets go of the source; the player goes when its last step has ended.
QCoro::Task<> disposeOf(std::shared_ptr<AudioPlayer> player)
{
    try {
        // The shared_ptr parameter keeps the player alive until dispose finishes, even after the
        // widget is gone.
        QCoro::Task<> disposing = player->dispose();
        co_await std::move(disposing);
    } catch (...) {
        consoleLog(QStringLiteral("[AudioPlayer] could not stop the recording: ") + describeException(std::current_exception()));
    }
}

} // namespace

AudioPlayerWidget::~AudioPlayerWidget()
{
    if (!m_player)
        return;
    // Disconnecting first keeps signals sent during disposal from reaching lambdas that capture
    // the destroyed widget.
    disconnect(m_player.get(), nullptr, this, nullptr);
    runDetached(disposeOf(m_player));
}

void AudioPlayerWidget::refresh()
{
    const QColor color = activeTheme().colors.primary;
    m_button->setIcon(materialicon::icon(m_playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"), color));
    m_button->setToolTip(m_playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    const qint64 durationMs = m_duration.count();
    // The position is clamped to [0, duration], so a report of 7000 ms against a duration of 5000
    // ms shows at 5000. With no duration known, the slider rests at 0 of a maximum of 1.
    const qint64 positionMs = durationMs > 0 ? std::clamp<qint64>(m_position.count(), 0, durationMs) : 0;
    m_updatingSlider = true;
    m_slider->setMaximum(int(durationMs > 0 ? durationMs : 1));
    m_slider->setValue(int(positionMs));
    m_updatingSlider = false;
}

QCoro::Task<> AudioPlayerWidget::load()
{
    // The widget may be deleted while the coroutine is suspended, so the player and path are
    // copied before the await, and members are touched afterwards only while `alive` holds.
    QPointer<AudioPlayerWidget> alive(this);
    const std::shared_ptr<AudioPlayer> player = m_player;
    const QString path = m_path;
    try {
        QCoro::Task<> loading = player->setSourceFile(path);
        co_await std::move(loading);
    } catch (...) {
        // Not for the error hooks: the dialog stays usable without its recording.
        consoleLog(QStringLiteral("[AudioPlayer] could not load the recording: ") + describeException(std::current_exception()));
        // A failed load disables both controls, so no play or seek is attempted on a missing
        // source.
        if (alive) {
            m_problem->show();
            m_button->setEnabled(false);
            m_slider->setEnabled(false);
        }
        co_return;
    }
    if (!alive)
        co_return;
    // The duration is read from the player once loading ends, in case no durationChanged signal
    // has set it yet.
    m_duration = player->duration();
    refresh();
}

QCoro::Task<> AudioPlayerWidget::togglePlaying()
{
    if (!m_player)
        co_return;
    const std::shared_ptr<AudioPlayer> player = m_player;
    QPointer<AudioPlayerWidget> alive(this);
    try {
        // The step is chosen from m_playing as it is at the click, and the new state arrives later
        // through stateChanged.
        QCoro::Task<> step = m_playing ? player->pause() : player->resume();
        co_await std::move(step);
    } catch (...) {
        consoleLog(QStringLiteral("[AudioPlayer] could not play the recording: ") + describeException(std::current_exception()));
        if (alive)
            m_problem->show();
    }
}

QCoro::Task<> AudioPlayerWidget::seekTo(std::chrono::milliseconds position)
{
    if (!m_player)
        co_return;
    // m_position takes the target at once, so position() reports it before the player confirms the
    // seek.
    m_position = position;
    const std::shared_ptr<AudioPlayer> player = m_player;
    try {
        QCoro::Task<> seeking = player->seek(position);
        co_await std::move(seeking);
    } catch (...) {
        consoleLog(QStringLiteral("[AudioPlayer] could not seek: ") + describeException(std::current_exception()));
    }
}

} // namespace kelvo
