#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;

namespace kelvo {

// A round avatar: the picture at a web address when one is given and it loads, otherwise a
// person icon on the primary container colour. Only http and https addresses are fetched, and
// a picture larger than 5 MB is not taken.
class ProfileAvatar : public QWidget
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxPictureBytes = 5 * 1024 * 1024;

    explicit ProfileAvatar(int radius, QWidget *parent = nullptr);
    ~ProfileAvatar() override;

    // An empty address shows the icon.
    void setPhotoUrl(const QString &address);
    bool showsPicture() const { return !m_picture.isNull(); }

    QSize sizeHint() const override { return {2 * m_radius, 2 * m_radius}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void loaded(QNetworkReply *reply);

    int m_radius;
    QString m_address;
    QPixmap m_picture;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
};

} // namespace kelvo
