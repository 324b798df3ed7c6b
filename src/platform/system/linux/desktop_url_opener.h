#pragma once

#include "platform/system/url_opener.h"

#include <QString>

namespace kelvo {

// Opens web addresses (http and https only) with the desktop's browser: the first of $BROWSER,
// xdg-open, x-www-browser, sensible-browser, firefox, chromium that is installed, started on its
// own with the address as its one argument (no shell). Other schemes (file, javascript, ...)
// cannot be opened, so an address from outside never starts a local program.
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool canOpen(const QUrl &url) const override;
    QCoro::Task<bool> open(const QUrl &url) override;

    // The browser program that opens addresses here; empty when none is installed.
    static QString browserProgram();
};

} // namespace kelvo
