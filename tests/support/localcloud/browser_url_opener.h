#pragma once

#include "platform/system/url_opener.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

#include <functional>

namespace kelvo::test {

// Plays the physician's browser: every opened address is fetched with GET, following
// redirects, and the last page is kept. `rewrite` may change an address before it is fetched
// (to pick a web-portal test scenario, say).
class BrowserUrlOpener : public UrlOpener
{
public:
    bool canOpen(const QUrl &url) const override { return url.isValid() && m_canOpen; }
    QCoro::Task<bool> open(const QUrl &url) override;

    void setCanOpen(bool canOpen) { m_canOpen = canOpen; }
    void setFollow(bool follow) { m_follow = follow; }
    std::function<QUrl(const QUrl &)> rewrite;

    const QList<QUrl> &opened() const { return m_opened; }

    // Waits for the last page to arrive; false when none came within the time.
    bool waitForPage(int milliseconds = 10000);
    int status() const { return m_status; }
    QByteArray page() const { return m_page; }
    QUrl pageUrl() const { return m_pageUrl; }
    // Each address the browser was sent to, in order (the opened one, then each redirect).
    const QList<QUrl> &visited() const { return m_visited; }

private:
    QNetworkAccessManager m_network;
    bool m_canOpen = true;
    bool m_follow = true;
    QList<QUrl> m_opened;
    QList<QUrl> m_visited;
    QPointer<QNetworkReply> m_reply;
    bool m_done = false;
    int m_status = 0;
    QByteArray m_page;
    QUrl m_pageUrl;
};

} // namespace kelvo::test
