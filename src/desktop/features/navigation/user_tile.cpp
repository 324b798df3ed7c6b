/*
 * Shows the signed-in user's profile as a clickable row: a spinner while the profile loads, an
 * error icon when loading failed, and otherwise a round avatar next to the name. build(),
 * registered with WidgetRef, watches userStreamProvider, switches which widget is visible, sets
 * the label text and clickability, then passes the photo address to loadPhoto. loadPhoto downloads
 * the picture through one shared QNetworkAccessManager and tracks only the newest request in
 * m_reply; the Avatar child paints m_photo or a person icon. A left-button release opens the
 * settings through routeScreens while a profile is present.
 */
#include "desktop/features/navigation/user_tile.h"

#include "core/providers/user_stream_provider.h"
#include "core/theme/theme_color.h"
#include "desktop/router/route_screens.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>

namespace kelvo {

namespace {

QNetworkAccessManager &photoNetwork()
{
    // A single manager, created on first use, serves every tile; it is parented to the application
    // object, so it lives as long as that object does.
    static auto *network = new QNetworkAccessManager(qApp);
    return *network;
}

} // namespace

// The round avatar: the photo when there is one, else the person icon on the primary colour.
class UserTile::Avatar : public QWidget
{
public:
    explicit Avatar(UserTile *tile)
        : QWidget(tile)
        , m_tile(tile)
    {
        setFixedSize(2 * kAvatarRadius, 2 * kAvatarRadius);
        // Mouse events pass through to UserTile, so its release handler also sees clicks on the
        // avatar.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &c = activeTheme().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        // The photo is read from the owning tile; loadPhoto calls m_avatar->update() after each
        // change to it.
        if (!m_tile->m_photo.isNull()) {
            painter.setClipPath(circle);
            // KeepAspectRatioByExpanding in device pixels makes the shorter side fill the circle
            // while the longer side overflows.
            const QPixmap scaled = m_tile->m_photo.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                                          Qt::SmoothTransformation);
            // The source rect takes the centred part. For example, a 24×24 avatar at ratio 2 with
            // a photo scaled to 64×48 gives the source (8, 0, 48, 48).
            const QRectF source((scaled.width() - width() * devicePixelRatioF()) / 2,
                                (scaled.height() - height() * devicePixelRatioF()) / 2, width() * devicePixelRatioF(),
                                height() * devicePixelRatioF());
            painter.drawPixmap(QRectF(rect()), scaled, source);
            return;
        }
        painter.fillPath(circle, c.primary);
        const QPixmap icon = materialicon::pixmap(QStringLiteral("person"), kPersonIconSize, c.onPrimary, devicePixelRatioF());
        // Centres the 16 px icon in the 24 px circle: (24 - 16) / 2 = 4.
        const int inset = (width() - kPersonIconSize) / 2;
        painter.drawPixmap(QRect(inset, inset, kPersonIconSize, kPersonIconSize), icon);
    }

private:
    UserTile *m_tile;
};

UserTile::UserTile(bool compact, QWidget *parent)
    : QWidget(parent)
    , m_compact(compact)
    , m_row(new QHBoxLayout(this))
    , m_spinner(new ProgressSpinner(2 * kAvatarRadius, 3, this))
    , m_errorIcon(new IconView(QStringLiteral("error"), 2 * kAvatarRadius, this))
    , m_avatar(new Avatar(this))
    , m_label(new PlainLabel(this))
    , m_ref(this)
{
    setObjectName(compact ? QStringLiteral("userTileCompact") : QStringLiteral("userTile"));
    m_row->setContentsMargins(compact ? 4 : 12, 4, compact ? 4 : 12, 4);
    m_row->setSpacing(12);
    // WA_Hover makes the widget repaint when the mouse enters and leaves, which the hover fill in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    m_errorIcon->setColorRole(&ColorScheme::error);
    m_label->setElideMode(Qt::ElideRight);
    m_label->setTextStyle(11, 700);
    // Ignored horizontally, so a long name is elided instead of widening the column.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_row->addWidget(m_spinner);
    m_row->addWidget(m_errorIcon);
    m_row->addWidget(m_avatar);
    m_row->addWidget(m_label, 1);
    m_label->setVisible(!compact);
    if (compact)
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The constructor sets no visibility or text; build(), registered here, decides all of it.
    m_ref.setBuild([this] { build(); });
}

QString UserTile::text() const
{
    // The compact form reports an empty text even though its hidden label still holds one.
    return m_compact ? QString() : m_label->text();
}

bool UserTile::showsError() const
{
    // isHidden reads the widget's own flag, so the answer holds even while the tile itself is not
    // shown.
    return !m_errorIcon->isHidden();
}

bool UserTile::showsSpinner() const
{
    return !m_spinner->isHidden();
}

void UserTile::build()
{
    const AsyncValue<UserModel> profile = m_ref.watch(userStreamProvider);
    const bool failed = profile.hasError();
    // An error takes precedence over a value; having neither means the profile is still loading.
    const bool present = !failed && profile.hasValue();
    m_spinner->setVisible(!failed && !present);
    m_errorIcon->setVisible(failed);
    m_avatar->setVisible(present);
    // Clicks and the hover fill are honoured only while a profile is present.
    m_clickable = present;
    setCursor(present ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (failed)
        m_label->setText(QStringLiteral("Error: ") + profile.error().message);
    else if (!present)
        m_label->setText(QStringLiteral("Loading user..."));
    else
        m_label->setText(profile.value().name());
    // While loading or after a failure an empty address is passed, which clears the photo and
    // drops any download unless the address was already empty.
    loadPhoto(present ? profile.value().photoURL().value_or(QString()) : QString());
}

void UserTile::loadPhoto(const QString &address)
{
    const QUrl url(address.trimmed());
    // The same address returns at once, so repeated build calls neither restart a download nor
    // clear a photo already shown.
    if (url == m_photoUrl)
        return;
    m_photoUrl = url;
    m_photo = QPixmap();
    // m_photoUrl is updated before the abort, so the finished handler of the old reply sees a
    // different URL and leaves the new state alone.
    if (m_reply) {
        m_reply->abort();
        m_reply = nullptr;
    }
    m_avatar->update();
    // Only a picture on the web: no local files, no other schemes.
    const QString scheme = url.scheme().toLower();
    // Empty, invalid or non-web addresses settle at once with no photo, so photoSettled is still
    // emitted for that address change.
    if (address.trimmed().isEmpty() || !url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        emit photoSettled();
        return;
    }
    QNetworkRequest request(url);
    // Redirects are followed only when they do not go from HTTPS down to HTTP; a transfer that
    // stalls for 15 s is aborted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    QNetworkReply *reply = photoNetwork().get(request);
    m_reply = reply;
    // Aborts once more than kMaxPhotoBytes (5 MiB) have arrived. The reply then finishes with an
    // error and the person icon stays.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxPhotoBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        // Every reply is deleted later, including an outdated one.
        reply->deleteLater();
        // A replaced or aborted request finishes under a URL that no longer matches and is
        // otherwise ignored.
        if (url != m_photoUrl)
            return;
        m_reply = nullptr;
        QPixmap photo;
        if (reply->error() == QNetworkReply::NoError)
            photo.loadFromData(reply->readAll());
        // An unreadable picture leaves the person icon.
        m_photo = photo;
        m_avatar->update();
        emit photoSettled();
    });
}

void UserTile::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Only a left-button release inside the tile counts, so pressing and then dragging off the
    // tile cancels the click.
    if (!m_clickable || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The compact tile reacts only to releases over the avatar.
    if (m_compact && !m_avatar->geometry().contains(event->position().toPoint()))
        return;
    // When openSettings is empty, the click does nothing.
    if (const auto &open = routeScreens().openSettings)
        open(window());
}

void UserTile::paintEvent(QPaintEvent *)
{
    // Only the full, clickable form paints a hover tint, and its child widgets draw over it.
    if (m_compact || !underMouse() || !m_clickable)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(activeTheme().colors.onSurface, activeTheme().metrics.hoverStateOpacity));
}

} // namespace kelvo
