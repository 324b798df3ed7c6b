/*
 * Plays sound through a QMediaPlayer that is rebuilt for each source, on a failed load and on
 * dispose, always feeding the same QAudioOutput. Loading and resume are coroutines that check the
 * player's status and then await m_changes, which every status, state or error change of the
 * current player notifies. The player's position and duration signals are forwarded as they are.
 * Its state and status are folded by updateState into a PlayerState that is emitted only when it
 * differs from the last one.
 */
#include "platform/audio/linux/qt_audio_player.h"

#include "platform/audio/audio_error.h"

#include <QBuffer>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>


namespace kelvo {

QtAudioPlayer::QtAudioPlayer(QObject *parent)
    : AudioPlayer(parent)
{
    qRegisterMetaType<kelvo::PlayerState>();
    resetPlayer();
}

QtAudioPlayer::~QtAudioPlayer()
{
    m_player->stop();
}

void QtAudioPlayer::resetPlayer()
{
    if (m_player) {
        // Disconnecting first keeps the old player's stop and any later signals from changing
        // m_state or waking the waiters.
        disconnect(m_player, nullptr, this, nullptr);
        m_player->stop();
        m_player->setAudioOutput(nullptr);
        m_player->deleteLater();
    }
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(&m_output);
    connect(m_player, &QMediaPlayer::positionChanged, this, &AudioPlayer::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &AudioPlayer::durationChanged);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &QtAudioPlayer::updateState);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &QtAudioPlayer::updateState);
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &text) { emit failed(text); });
    const auto changed = [this] { m_changes.notify(); };
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, changed);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, changed);
    connect(m_player, &QMediaPlayer::errorOccurred, this, changed);
    // Brings m_state in line with the fresh, stopped player, emitting stateChanged if it was, say,
    // Playing before.
    updateState();
}

QCoro::Task<> QtAudioPlayer::setSourceFile(QString path)
{
    const QFileInfo file(path);
    // Every check throws before resetPlayer, so a rejected path leaves the current source loaded.
    if (!file.exists())
        throw AudioError(QStringLiteral("The audio file does not exist: ") + path);
    if (!file.isFile() || !file.isReadable())
        throw AudioError(QStringLiteral("The audio file cannot be read: ") + path);
    if (file.size() == 0)
        throw AudioError(QStringLiteral("The audio file is empty: ") + path);
    resetPlayer();
    m_player->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    co_await waitUntilLoaded();
}

QCoro::Task<> QtAudioPlayer::setSourceBytes(QByteArray bytes, QString type)
{
    if (bytes.isEmpty())
        throw AudioError(QStringLiteral("The audio data is empty"));
    // Example: ".wav" becomes "wav". A value with a slash, such as "audio/mp4", is looked up as a
    // MIME type and replaced by that type's preferred suffix.
    QString suffix = type.startsWith(QLatin1Char('.')) ? type.mid(1) : type;
    if (suffix.contains(QLatin1Char('/')))
        suffix = QMimeDatabase().mimeTypeForName(suffix).preferredSuffix();
    resetPlayer();
    auto *buffer = new QBuffer(m_player); // goes with the player it feeds
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    // The name only tells the decoder what the bytes are.
    m_player->setSourceDevice(buffer, QUrl(QStringLiteral("memory.") + suffix));
    co_await waitUntilLoaded();
}

QCoro::Task<> QtAudioPlayer::waitUntilLoaded()
{
    try {
        // Loops until the status settles. Loaded, buffering, buffered and end of media count as
        // playable, while invalid media or any player error throws. Every other status waits for
        // the next change of the player.
        for (;;) {
            throwOnError();
            switch (m_player->mediaStatus()) {
            case QMediaPlayer::LoadedMedia:
            case QMediaPlayer::BufferingMedia:
            case QMediaPlayer::BufferedMedia:
            case QMediaPlayer::EndOfMedia:
                co_return;
            case QMediaPlayer::InvalidMedia:
                throw AudioError(QStringLiteral("The audio cannot be played"));
            case QMediaPlayer::NoMedia:
            case QMediaPlayer::LoadingMedia:
            case QMediaPlayer::StalledMedia:
                break;
            }
            co_await m_changes.next();
        }
    } catch (const AudioError &) {
        resetPlayer(); // a source that failed is not kept for a later resume
        throw;
    }
}

void QtAudioPlayer::throwOnError() const
{
    if (m_player->error() != QMediaPlayer::NoError)
        throw AudioError(QStringLiteral("The audio cannot be played: ") + m_player->errorString());
}

QCoro::Task<> QtAudioPlayer::resume()
{
    // A player fresh from resetPlayer has neither a URL nor a device, so resume after dispose or
    // after a failed load throws here.
    if (m_player->source().isEmpty() && !m_player->sourceDevice())
        throw AudioError(QStringLiteral("No audio is loaded"));
    m_player->play();
    // Completes only once the player reports the playing state, and fails if it reports an error
    // or invalid media meanwhile.
    while (m_player->playbackState() != QMediaPlayer::PlayingState) {
        throwOnError();
        if (m_player->mediaStatus() == QMediaPlayer::InvalidMedia)
            throw AudioError(QStringLiteral("The audio cannot be played"));
        co_await m_changes.next();
    }
}

QCoro::Task<> QtAudioPlayer::pause()
{
    m_player->pause();
    co_return;
}

QCoro::Task<> QtAudioPlayer::stop()
{
    m_player->stop();
    co_return;
}

QCoro::Task<> QtAudioPlayer::seek(std::chrono::milliseconds position)
{
    m_player->setPosition(qint64(position.count()));
    co_return;
}

QCoro::Task<> QtAudioPlayer::dispose()
{
    resetPlayer();
    co_return;
}

std::chrono::milliseconds QtAudioPlayer::position() const
{
    return std::chrono::milliseconds(m_player->position());
}

std::chrono::milliseconds QtAudioPlayer::duration() const
{
    return std::chrono::milliseconds(m_player->duration());
}

void QtAudioPlayer::updateState()
{
    PlayerState state = PlayerState::Stopped;
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        state = PlayerState::Playing;
        break;
    case QMediaPlayer::PausedState:
        state = PlayerState::Paused;
        break;
    case QMediaPlayer::StoppedState:
        // updateState also runs on mediaStatusChanged, so a stop followed by EndOfMedia still
        // becomes Completed even when the playback state does not move again.
        state = m_player->mediaStatus() == QMediaPlayer::EndOfMedia ? PlayerState::Completed : PlayerState::Stopped;
        break;
    }
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

std::unique_ptr<AudioPlayer> createAudioPlayer()
{
    return std::make_unique<QtAudioPlayer>();
}

} // namespace kelvo
