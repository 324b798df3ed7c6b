#include "callable_functions.h"

#include "http_replies.h"

#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>

namespace kelvo::localcloud {

namespace {

// The route accepts only these names; any other gets a plain 404 before the token is even looked
// at.
const QStringList functionNames{QStringLiteral("processAiTaskV2"), QStringLiteral("identifyPatient"),
                                QStringLiteral("resolveUnassignedTask"), QStringLiteral("deletePatient")};
// The `location` values checkRequest accepts in the request data; they are checked apart from the
// URL's region.
const QStringList locations{QStringLiteral("us"), QStringLiteral("northamerica-northeast1"), QStringLiteral("eu"),
                            QStringLiteral("global")};
// The regions the functions are served in: those the app calls ("us" reaches them as
// "us-central1"). Any other region has no functions, as in the cloud.
const QStringList regions{QStringLiteral("us-central1"), QStringLiteral("northamerica-northeast1"), QStringLiteral("eu"),
                          QStringLiteral("global")};

// Maps a callable error status to its HTTP code. Any status not listed, such as "INTERNAL" or
// "TEAPOT", yields 500.
int httpStatusFor(const QString &status)
{
    static const QHash<QString, int> statuses{
        {QStringLiteral("INVALID_ARGUMENT"), 400},  {QStringLiteral("FAILED_PRECONDITION"), 400},
        {QStringLiteral("OUT_OF_RANGE"), 400},      {QStringLiteral("UNAUTHENTICATED"), 401},
        {QStringLiteral("PERMISSION_DENIED"), 403}, {QStringLiteral("NOT_FOUND"), 404},
        {QStringLiteral("ALREADY_EXISTS"), 409},    {QStringLiteral("ABORTED"), 409},
        {QStringLiteral("RESOURCE_EXHAUSTED"), 429}, {QStringLiteral("CANCELLED"), 499},
        {QStringLiteral("UNIMPLEMENTED"), 501},     {QStringLiteral("UNAVAILABLE"), 503},
        {QStringLiteral("DEADLINE_EXCEEDED"), 504},
    };
    return statuses.value(status, 500);
}

// Shapes {"error": {"status", "message"}}. `details` is added only when the caller passes one,
// since the Undefined default stands for none.
QJsonObject callableError(const QString &status, const QString &message, const QJsonValue &details = QJsonValue(QJsonValue::Undefined))
{
    QJsonObject error{{QStringLiteral("status"), status}, {QStringLiteral("message"), message}};
    if (!details.isUndefined())
        error.insert(QStringLiteral("details"), details);
    return {{QStringLiteral("error"), error}};
}

// Strict base64 whose length is a multiple of four, so unpadded text such as "YQ" is refused even
// though it would decode. Emptiness is not judged here; callers that need content check it
// themselves.
bool isBase64Text(const QJsonValue &value)
{
    if (!value.isString())
        return false;
    const QByteArray text = value.toString().toLatin1();
    return bool(QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors)) && text.size() % 4 == 0;
}

// A missing key yields an Undefined value, which is not a string, so absence fails too.
bool isText(const QJsonValue &value)
{
    return value.isString() && !value.toString().isEmpty();
}

// What is wrong with a request, or an empty text.
QString checkRequest(const QString &name, const QJsonObject &data)
{
    // `has` tests presence only. `text` returns the raw value, Undefined when absent, and leaves
    // each check to judge its type.
    const auto has = [&data](const char *key) { return data.contains(QLatin1String(key)); };
    const auto text = [&data](const char *key) { return data.value(QLatin1String(key)); };
    if (name == QLatin1String("processAiTaskV2")) {
        // The hour runs 01 to 24 rather than 00 to 23, as the kk format in the error text implies:
        // an hour of 00 is refused and 24 is accepted.
        static const QRegularExpression timestamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} (0[1-9]|1\\d|2[0-4]):[0-5]\\d:[0-5]\\d$"));
        if (!isText(text("taskId")) || !isText(text("patientId")))
            return QStringLiteral("taskId and patientId are required");
        if (!isBase64Text(text("audioBase64")) || text("audioMimeType").toString() != QLatin1String("audio/mp4"))
            return QStringLiteral("audioBase64 must be base64 audio/mp4");
        const QJsonValue images = text("imagesBase64");
        // The key must be present. Null and an empty list both pass, but a missing key or any
        // other type is refused.
        if (!has("imagesBase64") || !(images.isNull() || images.isArray()))
            return QStringLiteral("imagesBase64 must be a list or null");
        // Null turns into an empty array here, so it skips the loop. Empty strings are allowed as
        // entries; non-empty ones must be base64.
        for (const QJsonValue &image : images.toArray())
            if (!image.isString() || (!image.toString().isEmpty() && !isBase64Text(image)))
                return QStringLiteral("imagesBase64 must hold base64 texts");
        if (!timestamp.match(text("timestamp").toString()).hasMatch())
            return QStringLiteral("timestamp must read yyyy-MM-dd kk:mm:ss");
        // A missing or non-string location reads as an empty text, which is not in the list.
        if (!locations.contains(text("location").toString()))
            return QStringLiteral("location is not a practice location");
        if (!text("patient").isObject() || !text("user").isObject())
            return QStringLiteral("patient and user must be maps");
        return {};
    }
    if (name == QLatin1String("identifyPatient")) {
        if (!isBase64Text(text("screenshot")) || text("screenshot").toString().isEmpty())
            return QStringLiteral("screenshot must be base64");
        if (!locations.contains(text("location").toString()))
            return QStringLiteral("location is not a practice location");
        // Both keys present or both absent; when present, both must be non-empty strings. For
        // example, a request with taskId alone gets this error.
        if (has("taskId") != has("unidentifiedPatientId") || (has("taskId") && (!isText(text("taskId")) || !isText(text("unidentifiedPatientId")))))
            return QStringLiteral("taskId and unidentifiedPatientId go together");
        return {};
    }
    if (name == QLatin1String("resolveUnassignedTask")) {
        const QString action = text("action").toString();
        if (!isText(text("unidentifiedPatientId")))
            return QStringLiteral("unidentifiedPatientId is required");
        // cancel is refused if taskId or targetPatientId is present at all, even empty or null.
        if (action == QLatin1String("cancel"))
            return has("taskId") || has("targetPatientId") ? QStringLiteral("cancel takes only the placeholder patient") : QString();
        if (action == QLatin1String("assign"))
            return isText(text("taskId")) && isText(text("targetPatientId")) ? QString()
                                                                              : QStringLiteral("assign needs taskId and targetPatientId");
        // Reached when `action` is missing or is any other value.
        return QStringLiteral("action must be cancel or assign");
    }
    // The route limits names to functionNames, so only deletePatient gets here, and it needs just
    // a non-empty patientId.
    return isText(text("patientId")) ? QString() : QStringLiteral("patientId is required");
}

} // namespace

CallableFunctions::CallableFunctions(const LocalCloudConfig &config, IdentityService &identity, StandInFunctions *functions)
    : m_config(config)
    , m_identity(identity)
    , m_functions(functions)
{
}

// Exact names are matched before the "error-" prefix, so "error-unknown-status" gets its TEAPOT
// answer instead of being read as a status.
CallableFunctions::Outcome CallableFunctions::scenario(const QString &name, const QString &which)
{
    if (which == QLatin1String("result-list"))
        return {200, {{QStringLiteral("result"), QJsonArray{1, 2, 3}}}, {}};
    if (which == QLatin1String("result-text"))
        return {200, {{QStringLiteral("result"), QStringLiteral("done")}}, {}};
    if (which == QLatin1String("result-null"))
        return {200, {{QStringLiteral("result"), QJsonValue::Null}}, {}};
    if (which == QLatin1String("result-none"))
        return {200, {}, {}};
    if (which == QLatin1String("error-unknown-status"))
        return {500, callableError(QStringLiteral("TEAPOT"), QStringLiteral("The kettle is empty.")), {}};
    if (which == QLatin1String("http-503"))
        return {503, {}, QByteArrayLiteral("Service Unavailable")};
    if (which == QLatin1String("non-json"))
        return {200, {}, QByteArrayLiteral("<html>not a callable answer</html>")};
    if (which.startsWith(QLatin1String("error-"))) {
        // Drops the six characters of "error-": "error-NOT_FOUND" gives status NOT_FOUND and HTTP
        // 404, with the scenario name echoed in `details`.
        const QString status = which.mid(6);
        return {httpStatusFor(status),
                callableError(status, QStringLiteral("%1 failed on purpose.").arg(name), QJsonObject{{QStringLiteral("scenario"), which}}),
                {}};
    }
    // Also covers a scenario value that is not a string, which reads as an empty text.
    return {400, callableError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Unknown scenario.")), {}};
}

std::optional<CallableFunctions::Outcome> CallableFunctions::answerAtOnce(const QString &name, const QJsonObject &data)
{
    // The scenario is checked before validation, so a scenario request needs none of the
    // function's fields. It counts as a scenario whenever the key is present, whatever its value.
    if (data.contains(QStringLiteral("localcloudScenario")))
        return scenario(name, data.value(QStringLiteral("localcloudScenario")).toString());
    const QString problem = checkRequest(name, data);
    if (!problem.isEmpty())
        return Outcome{400, callableError(QStringLiteral("INVALID_ARGUMENT"), problem), {}};
    return std::nullopt;
}

QCoro::Task<> CallableFunctions::answer(QHttpServerResponder responder, QString region, QString name, QString callerUid,
                                        QJsonObject data)
{
    // The caller may hang up while the function runs (a client that timed out, a killed app):
    // the server then deletes the connection, and the responder must not write to it.
    const QPointer<QTcpSocket> connection(responder.socket());
    // Defaults to 200 with no raw body, so the success path only has to set `body`.
    Outcome outcome;
    try {
        QJsonObject result;
        if (m_functions)
            result = co_await m_functions->run(name, callerUid, data);
        else if (name == QLatin1String("identifyPatient"))
            result.insert(QStringLiteral("identified"), false);
        else
            result.insert(QStringLiteral("success"), true);
        result.insert(QStringLiteral("region"), region);
        if (data.contains(QStringLiteral("location")))
            result.insert(QStringLiteral("location"), data.value(QStringLiteral("location")));
        outcome.body = {{QStringLiteral("result"), result}};
    } catch (const FunctionError &error) {
        // A FunctionError keeps its own status and message; its HTTP code comes from
        // httpStatusFor, so an unlisted status gives 500.
        outcome = {httpStatusFor(error.status()), callableError(error.status(), QString::fromUtf8(error.what())), {}};
    } catch (...) {
        // Any other exception is only logged here. The caller sees a bare INTERNAL error with 500.
        consoleLog(QStringLiteral("kelvo-localcloud: %1 failed: %2").arg(name, describeException(std::current_exception())));
        outcome = {500, callableError(QStringLiteral("INTERNAL"), QStringLiteral("INTERNAL")), {}};
    }
    // This is checked after the co_await, because the socket may have closed or been deleted while
    // the function ran.
    if (!connection || connection->state() != QAbstractSocket::ConnectedState) {
        consoleLog(QStringLiteral("kelvo-localcloud: the caller of %1 left before its answer").arg(name));
        co_return;
    }
    write(responder, outcome);
}

// A non-null rawBody wins and is sent as text/plain. A default Outcome has a null rawBody, so it
// is sent as JSON.
void CallableFunctions::write(QHttpServerResponder &responder, const Outcome &outcome)
{
    // The int is cast as-is: for example, 499 from CANCELLED goes out as 499.
    const auto status = static_cast<QHttpServerResponder::StatusCode>(outcome.httpStatus);
    if (!outcome.rawBody.isNull())
        responder.write(outcome.rawBody, QByteArrayLiteral("text/plain"), status);
    else
        responder.write(QJsonDocument(outcome.body), status);
}

void CallableFunctions::registerRoutes(QHttpServer &server)
{
    // The three path segments bind in order to project, region and function name.
    server.route(QStringLiteral("/<arg>/<arg>/<arg>"), QHttpServerRequest::Method::Post,
                 [this](const QString &project, const QString &region, const QString &name, const QHttpServerRequest &request,
                        QHttpServerResponder &&responder) {
                     // Writes through the handler's own responder. Paths that hand the responder
                     // off (parking it, or moving it into `answer`) return without calling this.
                     const auto reply = [&responder](const Outcome &outcome) { write(responder, outcome); };
                     // A wrong project, an unserved region or an unknown name all look like a
                     // missing endpoint: plain-text 404, not a callable error.
                     if (project != m_config.projectId || !regions.contains(region) || !functionNames.contains(name)) {
                         responder.write(QByteArrayLiteral("Not Found"), QByteArrayLiteral("text/plain"),
                                         QHttpServerResponder::StatusCode::NotFound);
                         return;
                     }
                     // A callable request is JSON, or it is refused before anything else is looked at.
                     if (!isJsonRequest(request)) {
                         reply({400, callableError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Bad Request")), {}});
                         return;
                     }
                     // The header must begin with exactly "Bearer ", and the rest goes to
                     // verifyIdToken. A missing header, another scheme or an unverifiable token
                     // all give 401.
                     const QByteArray authorization = request.value(QByteArrayLiteral("Authorization"));
                     const QByteArray bearer = QByteArrayLiteral("Bearer ");
                     const std::optional<LocalUser> caller = authorization.startsWith(bearer)
                         ? m_identity.verifyIdToken(QString::fromLatin1(authorization.mid(bearer.size())))
                         : std::nullopt;
                     if (!caller) {
                         reply({401, callableError(QStringLiteral("UNAUTHENTICATED"), QStringLiteral("The request was not authenticated.")), {}});
                         return;
                     }
                     // A body that is not a JSON object, or whose `data` is not an object, gets
                     // the same 400 as a wrong content type.
                     const QJsonDocument body = QJsonDocument::fromJson(request.body());
                     if (!body.isObject() || !body.object().value(QStringLiteral("data")).isObject()) {
                         reply({400, callableError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Bad Request")), {}});
                         return;
                     }
                     const QJsonObject data = body.object().value(QStringLiteral("data")).toObject();
                     // The responder is kept alive in m_unanswered, so the connection stays open
                     // without a reply until the caller gives up.
                     if (data.value(QStringLiteral("localcloudScenario")).toString() == QLatin1String("no-answer")) {
                         m_unanswered.push_back(std::move(responder));
                         return;
                     }
                     if (const auto outcome = answerAtOnce(name, data)) {
                         reply(*outcome);
                         return;
                     }
                     // The responder moves into the coroutine, so the handler returns while
                     // `answer` goes on. This object must outlive every such run, because `answer`
                     // uses its members.
                     runDetached(answer(std::move(responder), region, name, caller->uid, data));
                 });
}

} // namespace kelvo::localcloud
