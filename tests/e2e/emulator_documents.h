/*
 * Each read sends one blocking GET, waiting on a local event loop for at most ten seconds. The
 * emulator's typed values, such as {"stringValue": "x"}, are then unwrapped recursively into plain
 * JSON values. A document without a "name" counts as absent.
 */
#pragma once

// Reads documents of the Firestore emulator over its REST interface as the administrator, so
// the end-to-end test observes what the cloud holds without going through the application.
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <optional>

namespace kelvo::test {

class EmulatorDocuments
{
public:
    // The base ends in a slash, so document paths such as "tasks/abc" are appended directly after
    // "documents/".
    EmulatorDocuments(QString hostAndPort, QString projectId)
        : m_base(QStringLiteral("http://%1/v1/projects/%2/databases/(default)/documents/").arg(hostAndPort, projectId))
    {
    }

    // One document's fields as plain JSON (strings, numbers, booleans, lists, maps); none when
    // it does not exist or the emulator did not answer.
    std::optional<QJsonObject> document(const QString &path) { return plainFields(get(path)); }

    // The documents of a collection: each one's plain fields with its id as "_id".
    QList<QJsonObject> collection(const QString &path)
    {
        QList<QJsonObject> documents;
        // Only the first page is read; a collection of more than 300 documents comes back cut
        // short.
        const std::optional<QJsonObject> answer = get(path + QStringLiteral("?pageSize=300"));
        if (!answer)
            return documents;
        for (const QJsonValue &entry : answer->value(QStringLiteral("documents")).toArray()) {
            // An entry without a "name" is dropped rather than added as an empty object.
            std::optional<QJsonObject> fields = plainFields(entry.toObject());
            if (fields)
                documents << *fields;
        }
        return documents;
    }

private:
    std::optional<QJsonObject> get(const QString &path)
    {
        QNetworkRequest request(QUrl(m_base + path));
        request.setRawHeader("Authorization", "Bearer owner");
        QNetworkReply *reply = m_network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Whichever comes first, the reply or the ten-second timer, ends the wait; a timed-out
        // reply is still unfinished below and yields no result.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        // A reply that has already finished will not emit finished again, so entering the loop
        // then would wait out the full timer.
        if (!reply->isFinished())
            loop.exec();
        std::optional<QJsonObject> result;
        // A body that is not a JSON object parses to an empty object, which plainFields then
        // treats as no document.
        if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
            result = QJsonDocument::fromJson(reply->readAll()).object();
        // Aborting stops a request still running after the timeout before the reply is released.
        reply->abort();
        reply->deleteLater();
        return result;
    }

    static std::optional<QJsonObject> plainFields(const std::optional<QJsonObject> &document)
    {
        if (!document || !document->contains(QStringLiteral("name")))
            return std::nullopt;
        QJsonObject plain = plainMap(document->value(QStringLiteral("fields")).toObject());
        // The id is the name's last path segment, so ".../documents/tasks/abc" gives "abc"; it
        // replaces any stored field called "_id".
        plain.insert(QStringLiteral("_id"), document->value(QStringLiteral("name")).toString().section(QLatin1Char('/'), -1));
        return plain;
    }

    static QJsonObject plainMap(const QJsonObject &fields)
    {
        QJsonObject plain;
        for (auto field = fields.begin(); field != fields.end(); ++field)
            plain.insert(field.key(), plainValue(field.value().toObject()));
        return plain;
    }

    static QJsonValue plainValue(const QJsonObject &value)
    {
        if (value.contains(QStringLiteral("stringValue")))
            return value.value(QStringLiteral("stringValue"));
        if (value.contains(QStringLiteral("booleanValue")))
            return value.value(QStringLiteral("booleanValue"));
        // The REST interface sends integers as strings; turning them into doubles loses precision
        // above 2^53.
        if (value.contains(QStringLiteral("integerValue")))
            return value.value(QStringLiteral("integerValue")).toString().toDouble();
        if (value.contains(QStringLiteral("doubleValue")))
            return value.value(QStringLiteral("doubleValue"));
        if (value.contains(QStringLiteral("timestampValue")))
            return value.value(QStringLiteral("timestampValue"));
        if (value.contains(QStringLiteral("arrayValue"))) {
            QJsonArray list;
            for (const QJsonValue &item : value.value(QStringLiteral("arrayValue")).toObject().value(QStringLiteral("values")).toArray())
                list << plainValue(item.toObject());
            return list;
        }
        if (value.contains(QStringLiteral("mapValue")))
            return plainMap(value.value(QStringLiteral("mapValue")).toObject().value(QStringLiteral("fields")).toObject());
        // Any other value kind, including null, becomes a JSON null.
        return QJsonValue();
    }

    QString m_base;
    QNetworkAccessManager m_network;
};

} // namespace kelvo::test
