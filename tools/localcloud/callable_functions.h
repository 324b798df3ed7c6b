#pragma once

#include "identity_service.h"
#include "local_cloud_config.h"

#include <QHttpServerResponder>
#include <QJsonObject>

#include <vector>

class QHttpServer;

namespace kelvo::localcloud {

// The four callable functions, served at /PROJECT/REGION/NAME with the callable protocol. Each
// checks the caller's ID token and the exact shape of its request and gives a deterministic
// answer that echoes the region and location it was called with.
//
// For tests, a request whose data holds `localcloudScenario` gets a canned answer instead:
// "result-list", "result-text", "result-null", "result-none", "error-STATUS" (the callable
// error with that status), "error-unknown-status", "http-503" (no error object, plain text),
// "non-json" (HTTP 200 with a body that is not JSON), "no-answer" (never answered).
class CallableFunctions
{
public:
    CallableFunctions(const LocalCloudConfig &config, IdentityService &identity);

    void registerRoutes(QHttpServer &server);

private:
    struct Outcome
    {
        int httpStatus = 200;
        QJsonObject body;
        QByteArray rawBody; // instead of `body` when set
    };

    Outcome run(const QString &region, const QString &name, const QJsonObject &data);
    static Outcome scenario(const QString &name, const QString &which);

    const LocalCloudConfig &m_config;
    IdentityService &m_identity;
    std::vector<QHttpServerResponder> m_unanswered;
};

} // namespace kelvo::localcloud
