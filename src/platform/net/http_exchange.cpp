/*
 * Runs one GET or POST to its end and turns the reply into an HttpExchangeResult. The public calls
 * start the request and hand the reply to exchange, which owns it. exchange arms an optional
 * time-out that aborts the request. When a body limit is given, it reads the body as it arrives
 * through BoundedBody rather than all at the end. The caller resumes when the reply finishes, and
 * the reply is deleted later once exchange returns.
 */
#include "platform/net/http_exchange.h"

#include "platform/async/clock.h"
#include "platform/async/outstanding_request.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace kelvo {

namespace {

// The body of a reply read as it arrives, never more than `limit` bytes of it: past that, the
// reply is aborted.
struct BoundedBody
{
    qsizetype limit = 0;
    QByteArray bytes;
    bool tooLarge = false;

    void take(QNetworkReply &reply)
    {
        if (tooLarge)
            return;
        const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
        // An announced Content-Length above the limit is refused before any byte is read.
        if (announced.isValid() && announced.toLongLong() > limit) {
            tooLarge = true;
        } else {
            // Reads at most one byte past the limit, which is enough to tell an oversized body:
            // with limit 100 and 60 held, up to 41 more are read, and 101 in all marks it too
            // large.
            bytes += reply.read(limit + 1 - bytes.size());
            tooLarge = bytes.size() > limit;
        }
        if (tooLarge) {
            // What was read is dropped, so a too-large result carries no body, and later calls
            // return at once.
            bytes.clear();
            reply.abort();
        }
    }
};

// Waits for a started request to finish (or its time-out to abort it) and collects the answer.
QCoro::Task<HttpExchangeResult> exchange(QNetworkReply *started, std::optional<std::chrono::milliseconds> timeout,
                                         std::optional<qsizetype> maxBodyBytes = std::nullopt)
{
    const OutstandingRequest outstanding;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(started, [](QNetworkReply *r) { r->deleteLater(); });
    // Shared, since the handlers connected to the reply hold their own reference to it.
    auto bounded = std::make_shared<BoundedBody>();
    if (maxBodyBytes) {
        bounded->limit = *maxBodyBytes;
        QNetworkReply *watched = reply.get();
        const auto take = [watched, bounded] { bounded->take(*watched); };
        QObject::connect(watched, &QNetworkReply::metaDataChanged, watched, take);
        QObject::connect(watched, &QNetworkReply::readyRead, watched, take);
    }
    auto timedOut = std::make_shared<bool>(false);
    if (timeout) {
        QPointer<QNetworkReply> guard(reply.get());
        // The guard catches a reply already gone; a reply that has finished is left alone and not
        // marked timed out.
        Clock::instance().singleShot(*timeout, reply.get(), [guard, timedOut] {
            if (guard && guard->isRunning()) {
                *timedOut = true;
                guard->abort();
            }
        });
    }
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));

    HttpExchangeResult result;
    result.timedOut = *timedOut;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.headers = reply->rawHeaderPairs();
    if (maxBodyBytes) {
        // Takes whatever is still unread when the reply finishes.
        if (reply->isOpen())
            bounded->take(*reply);
        result.bodyTooLarge = bounded->tooLarge;
        result.body = std::move(bounded->bytes);
    } else if (reply->isOpen()) {
        result.body = reply->readAll();
    }
    // Status 0 means no HTTP answer; a time-out is reported as such rather than as the abort that
    // carried it out.
    if (result.status == 0) {
        result.networkError = reply->error();
        result.networkErrorText = result.timedOut ? QStringLiteral("the request timed out") : reply->errorString();
    }
    co_return result;
}

} // namespace

QCoro::Task<HttpExchangeResult> httpPost(QNetworkAccessManager &network, QNetworkRequest request, QByteArray body,
                                         std::optional<std::chrono::milliseconds> timeout)
{
    return exchange(network.post(request, body), timeout);
}

QCoro::Task<HttpExchangeResult> httpGet(QNetworkAccessManager &network, QNetworkRequest request,
                                        std::optional<std::chrono::milliseconds> timeout, std::optional<qsizetype> maxBodyBytes)
{
    return exchange(network.get(request), timeout, maxBodyBytes);
}

QByteArray HttpExchangeResult::header(const QByteArray &name) const
{
    for (const QNetworkReply::RawHeaderPair &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

QNetworkAccessManager &sharedNetworkAccessManager()
{
    static QPointer<QNetworkAccessManager> manager;
    // A new manager is made whenever the last one has been destroyed and the QPointer has gone
    // null.
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

} // namespace kelvo

namespace kelvo {

QByteArray formEncode(const QList<std::pair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // {("a b", "x&y")} gives a%20b=x%26y.
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

} // namespace kelvo
