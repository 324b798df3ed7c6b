/*
 * A circular avatar fixed at twice the radius. setPhotoUrl fetches an http or https image through
 * a network manager made on first use, with a 15 s transfer timeout and an abort once the download
 * passes kMaxPictureBytes. loaded keeps only the latest reply's picture. Until a picture decodes,
 * paintEvent draws a person icon on the primary container colour.
 */
#include "desktop/features/settings/dialog/profile_avatar.h"

#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace kelvo {

ProfileAvatar::ProfileAvatar(int radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
    setFixedSize(2 * radius, 2 * radius);
}

ProfileAvatar::~ProfileAvatar()
{
    if (m_reply)
        m_reply->abort();
}

void ProfileAvatar::setPhotoUrl(const QString &address)
{
    // The same address does not refetch or clear the picture.
    if (address == m_address)
        return;
    m_address = address;
    // The old picture is dropped at once, so a stale photo is never shown while a new one loads.
    m_picture = QPixmap();
    if (m_reply)
        m_reply->abort();
    update();
    const QUrl url(address);
    // An empty, invalid or non-http(s) address leaves the placeholder.
    if (address.isEmpty() || !url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(15000);
    m_reply = m_network->get(request);
    QNetworkReply *reply = m_reply;
    // The reply is captured directly, so this check still applies to this reply after m_reply
    // moves on.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxPictureBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { loaded(reply); });
}

void ProfileAvatar::loaded(QNetworkReply *reply)
{
    reply->deleteLater();
    // Every reply is freed, but only the current, error-free one is used; aborted and superseded
    // replies fall out here.
    if (reply != m_reply || reply->error() != QNetworkReply::NoError)
        return;
    QPixmap picture;
    // Data that does not decode keeps the placeholder.
    if (picture.loadFromData(reply->readAll())) {
        m_picture = picture;
        update();
    }
}

void ProfileAvatar::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = activeTheme().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    if (!m_picture.isNull()) {
        painter.setClipPath(circle);
        // Scaled in device pixels to cover the whole circle, then centred, so the overflow on one
        // axis is cropped.
        const QPixmap scaled = m_picture.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                                Qt::SmoothTransformation);
        const QSizeF logical = QSizeF(scaled.size()) / devicePixelRatioF();
        painter.drawPixmap(QRectF(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), logical),
                           scaled, QRectF(scaled.rect()));
        return;
    }
    painter.fillPath(circle, colors.primaryContainer);
    // The icon is half the diameter and centred.
    const int iconSize = m_radius;
    const QPixmap icon = materialicon::pixmap(QStringLiteral("person"), iconSize, colors.onPrimaryContainer, devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - iconSize) / 2.0, (height() - iconSize) / 2.0), icon);
}

} // namespace kelvo
