#pragma once

#include "callable_functions.h"
#include "error_report_sink.h"
#include "google_oauth_service.h"
#include "identity_service.h"
#include "local_cloud_config.h"
#include "update_feed_service.h"
#include "web_portal.h"

#include <QHttpServer>

#include <memory>

namespace kelvo::localcloud {

// The local cloud's HTTP side on 127.0.0.1: sign-in services, web portal and callable
// functions on one port; the functions write to the configured Firestore service.
class LocalCloud
{
public:
    explicit LocalCloud(LocalCloudConfig config);

    // Listens on 127.0.0.1 (port 0: a free one); the port, or 0 when it could not listen.
    quint16 listen(quint16 port);

private:
    LocalCloudConfig m_config;
    QHttpServer m_server;
    IdentityService m_identity;
    GoogleOAuthService m_google;
    WebPortal m_portal;
    UpdateFeedService m_feed;
    ErrorReportSink m_reports;
    std::unique_ptr<StandInFunctions> m_standIns;
    CallableFunctions m_functions;
};

} // namespace kelvo::localcloud
