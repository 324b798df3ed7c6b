#include "platform/screen/linux/qt_screen_capture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace kelvo {

QtScreenCapture::QtScreenCapture(std::function<QScreen *()> screen)
    : m_screen(std::move(screen))
{
    if (!m_screen)
        m_screen = [] { return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                   ? QGuiApplication::primaryScreen()
                                   : nullptr; };
}

QCoro::Task<std::optional<QByteArray>> QtScreenCapture::captureScreen()
{
    QScreen *screen = m_screen();
    if (!screen)
        co_return std::nullopt;
    const QImage image = screen->grabWindow(0).toImage();
    if (image.isNull())
        co_return std::nullopt;
    // PNG compression of a whole screen takes tens of milliseconds: keep it off the UI thread.
    // The future is made in its own statement: GCC 12 would destroy the lambda (and its copy of
    // the image) twice as a temporary of the co_await expression.
    QFuture<QByteArray> encoding = QtConcurrent::run([image] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        return image.save(&buffer, "PNG") ? bytes : QByteArray();
    });
    const QByteArray png = co_await std::move(encoding);
    if (png.isEmpty())
        co_return std::nullopt;
    co_return png;
}

std::unique_ptr<ScreenCapture> createScreenCapture()
{
    return std::make_unique<QtScreenCapture>();
}

} // namespace kelvo
