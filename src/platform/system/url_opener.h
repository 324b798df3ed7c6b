#pragma once

#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

namespace kelvo {

// Opens addresses in the physician's external browser. Tests install their own to play the
// browser or to record what would open.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // Whether the platform has something that can open the address.
    virtual bool canOpen(const QUrl &url) const = 0;
    // Hands the address to the external application; the platform's answer.
    virtual QCoro::Task<bool> open(const QUrl &url) = 0;

    // The process-wide opener; the platform's own unless another was installed.
    static UrlOpener &instance();
    static void setInstance(UrlOpener *opener); // nullptr restores the platform's own
    // Installs an opener that the process keeps alive (the host's registrant).
    static void setInstance(std::shared_ptr<UrlOpener> opener);
};

// The platform's opener: the desktop's web browser.
std::shared_ptr<UrlOpener> createUrlOpener();

} // namespace kelvo
