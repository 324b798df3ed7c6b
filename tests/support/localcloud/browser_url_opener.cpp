/*
 * Fetches each opened address with the object's own network manager and keeps the last reply's
 * status, body and final URL. open() only starts the request and returns; waitForPage() runs the
 * event loop until the finished handler has stored the page.
 */
#include "browser_url_opener.h"

#include <QDeadlineTimer>
#include <QNetworkRequest>
#include <QTest>

namespace kelvo::test {

QCoro::Task<bool> BrowserUrlOpener::open(const QUrl &url)
{
    const QUrl target = rewrite ? rewrite(url) : url;
    m_opened.append(url);
    m_visited = {target};
    m_done = false;
    m_status = 0;
    m_page.clear();
    QNetworkRequest request(target);
    // With the manual policy, a redirect itself becomes the page, including its 3xx status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         m_follow ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_network.get(request);
    m_reply = reply;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [this](const QUrl &to) { m_visited.append(to); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
        m_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_page = reply->readAll();
        m_pageUrl = reply->url();
        m_done = true;
        reply->deleteLater();
    });
    co_return true;
}

bool BrowserUrlOpener::waitForPage(int milliseconds)
{
    return QTest::qWaitFor([this] { return m_done; }, milliseconds);
}

} // namespace kelvo::test
