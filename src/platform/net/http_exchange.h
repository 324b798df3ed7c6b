#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace kelvo {

// What came back from one HTTP request: the status and body when the server answered,
// otherwise the transport failure.
struct HttpExchangeResult
{
    int status = 0; // 0 when no HTTP answer arrived
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers; // of the answer, as they came
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    QString networkErrorText;
    bool timedOut = false;
    bool bodyTooLarge = false; // the body went past the size allowed: the reading was broken off

    bool answered() const { return status != 0; }
    // The value of the answer's header of that name (in any letter case); empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// POSTs `body` and waits for the whole answer. The optional time-out runs on kelvo::Clock;
// when it passes the request is aborted and the result says so.
QCoro::Task<HttpExchangeResult> httpPost(QNetworkAccessManager &network, QNetworkRequest request, QByteArray body,
                                         std::optional<std::chrono::milliseconds> timeout = std::nullopt);
// GETs the request's address and waits for the whole answer, as httpPost does. With
// `maxBodyBytes`, a body that announces or brings more is not read further: the request is
// aborted, and the result has bodyTooLarge and no body.
QCoro::Task<HttpExchangeResult> httpGet(QNetworkAccessManager &network, QNetworkRequest request,
                                        std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                                        std::optional<qsizetype> maxBodyBytes = std::nullopt);

// The process's network access manager (one per UI thread, owned by the application object).
QNetworkAccessManager &sharedNetworkAccessManager();

} // namespace kelvo

namespace kelvo {

// An application/x-www-form-urlencoded body of the given pairs, each key and value
// percent-encoded.
QByteArray formEncode(const QList<std::pair<QString, QString>> &fields);

} // namespace kelvo
