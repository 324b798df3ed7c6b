#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace kelvo::reporting {

// The body the report endpoint takes: an envelope of three lines, each ended by "\n":
//   the envelope header   {"event_id":…, "dsn":…, "sent_at":…, "sdk":{…}}
//   the item header       {"type":"event", "length":<payload bytes>, "content_type":"application/json"}
//   the payload           the event's JSON
QByteArray buildEventEnvelope(const QJsonObject &event, const QString &dsn, const QDateTime &sentAt);

// The content type of an envelope body.
inline constexpr char kEnvelopeContentType[] = "application/x-sentry-envelope";

} // namespace kelvo::reporting
