#include "platform/system/url_opener.h"

#include <QDesktopServices>

namespace kelvo {

namespace {

// The desktop's URL handler (xdg-open and the desktop environment's default browser).
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool canOpen(const QUrl &url) const override
    {
        return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    }

    QCoro::Task<bool> open(const QUrl &url) override { co_return QDesktopServices::openUrl(url); }
};

DesktopUrlOpener s_desktopOpener;
UrlOpener *s_opener = &s_desktopOpener;

} // namespace

UrlOpener &UrlOpener::instance()
{
    return *s_opener;
}

void UrlOpener::setInstance(UrlOpener *opener)
{
    s_opener = opener ? opener : &s_desktopOpener;
}

} // namespace kelvo
