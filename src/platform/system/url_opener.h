#pragma once

#include <QUrl>

#include <QCoro/QCoroTask>

namespace kelvo {

// Opens addresses in the physician's external browser. Tests install their own to play the
// browser.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // Whether the platform has something that can open the address.
    virtual bool canOpen(const QUrl &url) const = 0;
    // Hands the address to the external application; the platform's answer.
    virtual QCoro::Task<bool> open(const QUrl &url) = 0;

    // The process-wide opener; the platform's own unless a test installed another.
    static UrlOpener &instance();
    static void setInstance(UrlOpener *opener); // nullptr restores the platform's own
};

} // namespace kelvo
