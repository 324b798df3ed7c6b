#pragma once

#include "core/theme/brightness.h"
#include "platform/async/manual_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <functional>

namespace kelvo::test {

// Writes pictures of screens in their states, as the X server shows them (effects and all, as
// the physician sees them, not a re-rendering), to
// $KELVO_BINARY_DIR/screenshots/<prefix>-<name>-<light|dark>.png. Time moves on a manual clock.
class ScreenPictures
{
public:
    using Compose = std::function<QImage(const QImage &)>;

    ScreenPictures(QString prefix, ManualClock &clock)
        : m_prefix(std::move(prefix))
        , m_clock(clock)
    {
    }

    // Shows `page`, lets its frames run, runs `prepare`, lets `time` pass, and writes what the
    // X server shows (through `compose`). False, with a warning, when the page did not show or
    // the file could not be written.
    bool write(const QString &name, Brightness brightness, QWidget *page, const std::function<void()> &prepare = {},
               std::chrono::milliseconds time = std::chrono::milliseconds(400), const Compose &compose = {})
    {
        if (!show(page)) {
            qWarning("the page of %s did not show", qPrintable(name));
            return false;
        }
        settle();
        if (prepare)
            prepare();
        m_clock.advance(time);
        settle();
        page->repaint();
        QCoreApplication::processEvents();
        QImage shot = page->screen()->grabWindow(page->winId()).toImage();
        if (compose)
            shot = compose(shot);
        const QString path = pathOf(name, brightness);
        QDir().mkpath(QFileInfo(path).path());
        if (!shot.save(path)) {
            qWarning("could not write %s", qPrintable(path));
            return false;
        }
        ++m_written;
        return true;
    }

    int written() const { return m_written; }

    // Where the picture of `name` goes.
    QString pathOf(const QString &name, Brightness brightness) const
    {
        return qEnvironmentVariable("KELVO_BINARY_DIR")
               + QStringLiteral("/screenshots/%1-%2-%3.png")
                     .arg(m_prefix, name, brightness == Brightness::Light ? QStringLiteral("light") : QStringLiteral("dark"));
    }

    // Draws a top-level pop-up (a menu, a tool tip, a list) into a picture of `page` where it
    // stands.
    static QImage withPopup(const QImage &pageShot, QWidget *page, QWidget *popup)
    {
        QImage result = pageShot;
        QPainter painter(&result);
        painter.drawImage(popup->mapToGlobal(QPoint(0, 0)) - page->mapToGlobal(QPoint(0, 0)), popup->grab().toImage());
        return result;
    }

    // Shows `page` and waits until the X server shows it. On a loaded machine the first window
    // of a fresh display now and then never hears that it is mapped: it is shown anew then.
    static bool show(QWidget *page)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            page->show();
            if (QTest::qWaitForWindowExposed(page, 10000))
                return true;
            page->hide();
            QCoreApplication::processEvents();
        }
        return false;
    }

private:
    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    QString m_prefix;
    ManualClock &m_clock;
    int m_written = 0;
};

} // namespace kelvo::test
