/*
 * Builds the request payloads for the cloud functions and reads their answers. processTaskData
 * assembles the task map with base64 audio and screenshots, a local timestamp, and only the listed
 * patient and user fields. processTaskRequestBody reuses that map without audio, serialises it to
 * compact JSON, and splices the recording in as base64 read piece by piece from a device. The
 * identify, unassigned-task and delete builders return small flat maps, and the two readers check
 * the answer's value types.
 */
#include "core/services/cloud_function_requests.h"

#include "platform/firebase/functions/functions_exception.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace kelvo::cloud_functions {

namespace {

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Every listed field is inserted even when `values` lacks it: value() then yields an invalid
// QVariant, which the JSON conversion writes as null. Fields not in the list are dropped.
QVariantMap onlyFields(const QVariantMap &values, const QStringList &fields)
{
    QVariantMap map;
    for (const QString &field : fields)
        map.insert(field, values.value(field));
    return map;
}

[[noreturn]] void wrongType(const QString &key)
{
    throw functions::FunctionsException(QStringLiteral("invalid-response"),
                                        QStringLiteral("identifyPatient answered \"%1\" with a value of another type").arg(key));
}

} // namespace

const QStringList &taskPatientFields()
{
    static const QStringList fields{
        QStringLiteral("firstName"),     QStringLiteral("lastName"),   QStringLiteral("mrn"),
        QStringLiteral("birthdate"),     QStringLiteral("phone"),      QStringLiteral("pcp"),
        QStringLiteral("history"),       QStringLiteral("ros"),        QStringLiteral("physicalExam"),
        QStringLiteral("procedures"),    QStringLiteral("reassessments"), QStringLiteral("assessmentAndPlan"),
    };
    return fields;
}

const QStringList &taskUserFields()
{
    static const QStringList fields{
        QStringLiteral("historyPref"),       QStringLiteral("rosPref"),
        QStringLiteral("physicalExamPref"),  QStringLiteral("proceduresPref"),
        QStringLiteral("reassessmentsPref"), QStringLiteral("assessmentAndPlanPref"),
        QStringLiteral("exampleNotes"),      QStringLiteral("modelName"),
    };
    return fields;
}

QString taskTimestamp(const QDateTime &createdAt)
{
    const QDateTime local = createdAt.toLocalTime();
    // Hour 0 is written as 24 of the same date, so 00:15 becomes "24:15". Hours 1 to 23 stay as
    // they are, zero-padded (7 → "07").
    const int hour = local.time().hour() == 0 ? 24 : local.time().hour();
    return local.toString(QStringLiteral("yyyy-MM-dd ")) + QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'))
         + local.toString(QStringLiteral(":mm:ss"));
}

QVariantMap processTaskData(const ProcessTaskRequest &request)
{
    // Stays an invalid QVariant when there are no screenshots, so imagesBase64 is still sent, as
    // null; an empty list gives [] instead.
    QVariant images;
    if (request.screenshots) {
        QVariantList list;
        for (const QByteArray &screenshot : *request.screenshots)
            list.append(base64(screenshot));
        images = list;
    }
    return {
        {QStringLiteral("taskId"), request.taskId},
        {QStringLiteral("patientId"), request.patientId},
        {QStringLiteral("audioBase64"), base64(request.audio)},
        {QStringLiteral("audioMimeType"), QStringLiteral("audio/mp4")},
        {QStringLiteral("imagesBase64"), images},
        {QStringLiteral("timestamp"), taskTimestamp(request.createdAt)},
        {QStringLiteral("location"), request.location},
        {QStringLiteral("patient"), onlyFields(request.patient, taskPatientFields())},
        {QStringLiteral("user"), onlyFields(request.user, taskUserFields())},
    };
}

QByteArray processTaskRequestBody(const ProcessTaskRequest &request, QIODevice &audio)
{
    // The request is copied with empty audio so processTaskData encodes nothing large. Its empty
    // audioBase64 entry is removed next, and the recording is written into the body by hand below.
    QVariantMap data = processTaskData(ProcessTaskRequest{
        .taskId = request.taskId,
        .patientId = request.patientId,
        .audio = {},
        .screenshots = request.screenshots,
        .createdAt = request.createdAt,
        .location = request.location,
        .patient = request.patient,
        .user = request.user,
    });
    data.remove(QStringLiteral("audioBase64"));
    const QByteArray rest = QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonObject::fromVariantMap(data)}})
                                .toJson(QJsonDocument::Compact);
    // rest is {"data":{…}}; the audio goes in as the first member of the inner object.
    static const QByteArray opening = QByteArrayLiteral("{\"data\":{");
    // The splice relies on the compact serialisation beginning with exactly this prefix; any other
    // layout throws instead of producing a malformed body.
    if (!rest.startsWith(opening))
        throw std::logic_error("unexpected request layout");

    // Only the bytes from the device's current position to its end are sent. Base64 gives 4
    // characters per started 3-byte group: 10 bytes → (10+2)/3*4 = 16. The extra 32 covers the key
    // and the quotes.
    const qint64 audioSize = audio.size() - audio.pos();
    const qint64 encodedSize = (audioSize + 2) / 3 * 4;
    QByteArray body;
    body.reserve(rest.size() + encodedSize + 32);
    body.append(opening);
    body.append(QByteArrayLiteral("\"audioBase64\":\""));
    // Whole groups of three bytes per piece, so that the pieces' encodings join into one.
    constexpr qint64 pieceSize = 3 * 64 * 1024;
    QByteArray piece(pieceSize, Qt::Uninitialized);
    for (;;) {
        qint64 filled = 0;
        // read may return fewer bytes than asked, so this loop keeps filling until the piece is
        // full or a read returns 0. Only the last piece can be short, so only it gets '=' padding:
        // a full piece of 196608 bytes encodes to exactly 262144 characters.
        while (filled < pieceSize) {
            const qint64 read = audio.read(piece.data() + filled, pieceSize - filled);
            if (read < 0)
                throw std::runtime_error("Could not read the recording: " + audio.errorString().toStdString());
            if (read == 0)
                break;
            filled += read;
        }
        if (filled == 0)
            break;
        body.append(QByteArray::fromRawData(piece.constData(), filled).toBase64());
        // A short piece means the end was reached. A recording that is an exact multiple of
        // pieceSize ends on the next pass, with filled 0.
        if (filled < pieceSize)
            break;
    }
    body.append(QByteArrayLiteral("\","));
    body.append(QByteArrayView(rest).sliced(opening.size()));
    return body;
}

QVariantMap identifyData(const QByteArray &screenshot, const QString &location)
{
    return {{QStringLiteral("screenshot"), base64(screenshot)}, {QStringLiteral("location"), location}};
}

QVariantMap identifyUnassignedTaskData(const QByteArray &screenshot, const QString &location, const QString &taskId,
                                       const QString &unidentifiedPatientId)
{
    QVariantMap data = identifyData(screenshot, location);
    data.insert(QStringLiteral("taskId"), taskId);
    data.insert(QStringLiteral("unidentifiedPatientId"), unidentifiedPatientId);
    return data;
}

QVariantMap cancelUnassignedTaskData(const QString &unidentifiedPatientId)
{
    return {{QStringLiteral("action"), QStringLiteral("cancel")}, {QStringLiteral("unidentifiedPatientId"), unidentifiedPatientId}};
}

QVariantMap assignUnassignedTaskData(const QString &unidentifiedPatientId, const QString &taskId,
                                     const QString &targetPatientId)
{
    return {
        {QStringLiteral("action"), QStringLiteral("assign")},
        {QStringLiteral("unidentifiedPatientId"), unidentifiedPatientId},
        {QStringLiteral("taskId"), taskId},
        {QStringLiteral("targetPatientId"), targetPatientId},
    };
}

QVariantMap deletePatientData(const QString &patientId)
{
    return {{QStringLiteral("patientId"), patientId}};
}

IdentifyAnswer readIdentifyAnswer(const QVariantMap &answer)
{
    IdentifyAnswer result;
    const QVariant identified = answer.value(QStringLiteral("identified"));
    // A missing or null value keeps the default (false, none). Any other non-boolean or non-string
    // value throws instead of being converted.
    if (identified.isValid() && !identified.isNull()) {
        if (identified.typeId() != QMetaType::Bool)
            wrongType(QStringLiteral("identified"));
        result.identified = identified.toBool();
    }
    const QVariant patientId = answer.value(QStringLiteral("patientId"));
    if (patientId.isValid() && !patientId.isNull()) {
        if (patientId.typeId() != QMetaType::QString)
            wrongType(QStringLiteral("patientId"));
        result.patientId = patientId.toString();
    }
    return result;
}

bool readUnassignedTaskIdentified(const QVariantMap &answer)
{
    const QVariant identified = answer.value(QStringLiteral("identified"));
    // A missing key, a null or a string such as "true" all read as false, without the exception
    // readIdentifyAnswer would throw.
    return identified.typeId() == QMetaType::Bool && identified.toBool();
}

} // namespace kelvo::cloud_functions
