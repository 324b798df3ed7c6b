/*
 * Opens web addresses on Linux desktops by starting a browser program as a detached process. It
 * also holds the process-wide UrlOpener, which defaults to a static desktop opener. Setting a raw
 * pointer drops any shared opener kept before; setting a shared one keeps it alive in s_kept.
 */
#include "platform/system/linux/desktop_url_opener.h"

#include <QProcess>
#include <QStandardPaths>

namespace kelvo {

namespace {

bool isWebAddress(const QUrl &url)
{
    // Only http and https addresses with a host are accepted.
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

DesktopUrlOpener s_desktopOpener;
UrlOpener *s_opener = &s_desktopOpener;
std::shared_ptr<UrlOpener> s_kept;

} // namespace

QString DesktopUrlOpener::browserProgram()
{
    QStringList candidates;
    // $BROWSER may list several programs separated by colons; only plain program names count.
    for (const QString &entry : qEnvironmentVariable("BROWSER").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Example: BROWSER="firefox:open %s" keeps only firefox, since the second entry contains a
        // space and a percent sign; the fixed fallbacks follow in order.
        if (!entry.contains(QLatin1Char('%')) && !entry.contains(QLatin1Char(' ')))
            candidates << entry;
    }
    candidates << QStringLiteral("xdg-open") << QStringLiteral("x-www-browser") << QStringLiteral("sensible-browser")
               << QStringLiteral("firefox") << QStringLiteral("chromium");
    for (const QString &candidate : candidates) {
        // findExecutable searches PATH, and the first candidate found there wins.
        const QString program = QStandardPaths::findExecutable(candidate);
        if (!program.isEmpty())
            return program;
    }
    return {};
}

bool DesktopUrlOpener::canOpen(const QUrl &url) const
{
    // PATH is searched again on each call; nothing is cached.
    return isWebAddress(url) && !browserProgram().isEmpty();
}

QCoro::Task<bool> DesktopUrlOpener::open(const QUrl &url)
{
    const QString program = browserProgram();
    if (!isWebAddress(url) || program.isEmpty())
        co_return false;
    // The coroutine does not wait for the browser: true means only that the process was started.
    co_return QProcess::startDetached(program, {url.toString(QUrl::FullyEncoded)});
}

UrlOpener &UrlOpener::instance()
{
    return *s_opener;
}

void UrlOpener::setInstance(UrlOpener *opener)
{
    s_kept.reset();
    // A null opener restores the built-in desktop opener.
    s_opener = opener ? opener : &s_desktopOpener;
}

void UrlOpener::setInstance(std::shared_ptr<UrlOpener> opener)
{
    // s_opener is taken from the pointer before it is moved into s_kept, which keeps a shared
    // opener alive while it is the instance.
    s_opener = opener ? opener.get() : &s_desktopOpener;
    s_kept = std::move(opener);
}

std::shared_ptr<UrlOpener> createUrlOpener()
{
    return std::make_shared<DesktopUrlOpener>();
}

} // namespace kelvo
