#pragma once

#include "identity_service.h"
#include "local_cloud_config.h"
#include "stand_in_functions.h"

#include <QHttpServerResponder>
#include <QJsonObject>

#include <optional>
#include <vector>

class QHttpServer;

namespace kelvo::localcloud {

// The four callable functions, served at /PROJECT/REGION/NAME with the callable protocol. Each
// checks the caller's ID token and the exact shape of its request, then runs its stand-in on
// the database (StandInFunctions) and answers with the stand-in's result plus the region and
// location it was called with. Without a database (`functions` null) the checked request gets
// a fixed answer: `identified` false, or `success` true.
//
// For tests, a request whose data holds `localcloudScenario` gets a canned answer instead:
// "result-list", "result-text", "result-null", "result-none", "error-STATUS" (the callable
// error with that status), "error-unknown-status", "http-503" (no error object, plain text),
// "non-json" (HTTP 200 with a body that is not JSON), "no-answer" (never answered).
class CallableFunctions
{
public:
    CallableFunctions(const LocalCloudConfig &config, IdentityService &identity, StandInFunctions *functions);

    void registerRoutes(QHttpServer &server);

private:
    struct Outcome
    {
        int httpStatus = 200;
        QJsonObject body;
        QByteArray rawBody; // instead of `body` when set
    };

    // The canned answer of a scenario, the refusal of a malformed request, or none.
    static std::optional<Outcome> answerAtOnce(const QString &name, const QJsonObject &data);
    static Outcome scenario(const QString &name, const QString &which);
    QCoro::Task<> answer(QHttpServerResponder responder, QString region, QString name, QString callerUid, QJsonObject data);
    static void write(QHttpServerResponder &responder, const Outcome &outcome);

    const LocalCloudConfig &m_config;
    IdentityService &m_identity;
    StandInFunctions *m_functions;
    std::vector<QHttpServerResponder> m_unanswered;
};

} // namespace kelvo::localcloud
