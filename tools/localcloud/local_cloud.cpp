/*
 * Builds every local-cloud service from one config and mounts their routes on a single QHttpServer
 * bound to 127.0.0.1. Members are constructed in declaration order: m_config is moved in before
 * the services that hold references to it, and m_standIns exists before m_functions takes its
 * pointer. With no Firestore address, m_functions receives a null pointer.
 */
#include "local_cloud.h"

#include "admin_database.h"

#include <QHostAddress>

namespace kelvo::localcloud {

LocalCloud::LocalCloud(LocalCloudConfig config)
    : m_config(std::move(config))
    , m_identity(m_config)
    , m_google(m_config, m_identity)
    , m_portal(m_identity)
    , m_feed(m_config.feedVersion, m_config.reportKey)
    , m_reports(m_config.reportKey)
    , m_standIns(m_config.firestoreAddress.isEmpty()
                     ? nullptr
                     : std::make_unique<StandInFunctions>(adminDatabase(m_config.firestoreAddress, m_config.projectId)))
    , m_functions(m_config, m_identity, m_standIns.get())
{
    // The more specific routes first: the functions' /PROJECT/REGION/NAME matches any
    // three-part path.
    m_identity.registerRoutes(m_server);
    m_google.registerRoutes(m_server);
    m_portal.registerRoutes(m_server);
    m_feed.registerRoutes(m_server);
    m_reports.registerRoutes(m_server);
    m_functions.registerRoutes(m_server);
}

quint16 LocalCloud::listen(quint16 port)
{
    // Returns the bound port, or 0 when listening fails.
    return m_server.listen(QHostAddress::LocalHost, port);
}

} // namespace kelvo::localcloud
