#pragma once

#include "desktop/binding/widget_ref.h"

#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QHBoxLayout;
class QNetworkReply;

namespace kelvo {

class IconView;
class PlainLabel;
class ProgressSpinner;

// The signed-in physician at the top of the navigation column: a round avatar (the profile's
// photo, loaded over HTTP, or a person icon) and, in the full form, the name. A click opens the
// settings. While the profile loads: a spinner ("Loading user..."); when it failed: a red error
// icon ("Error: " and the error).
class UserTile : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kAvatarRadius = 12;
    static constexpr int kPersonIconSize = 16;
    static constexpr qint64 kMaxPhotoBytes = 5 * 1024 * 1024;

    explicit UserTile(bool compact, QWidget *parent = nullptr);

    bool isCompact() const { return m_compact; }
    // What the tile says now (the name, "Loading user...", "Error: ..."); empty in the compact form.
    QString text() const;
    // Whether the avatar shows the photo (else the person icon).
    bool showsPhoto() const { return !m_photo.isNull(); }
    bool showsError() const;
    bool showsSpinner() const;

signals:
    // A photo arrived or could not be loaded.
    void photoSettled();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Avatar;
    void build();
    void loadPhoto(const QString &address);

    bool m_compact;
    bool m_clickable = false;
    QHBoxLayout *m_row;
    ProgressSpinner *m_spinner;
    IconView *m_errorIcon;
    Avatar *m_avatar;
    PlainLabel *m_label;
    QUrl m_photoUrl;
    QPixmap m_photo;
    QPointer<QNetworkReply> m_reply;
    WidgetRef m_ref;
};

} // namespace kelvo
