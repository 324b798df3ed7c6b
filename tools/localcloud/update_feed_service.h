#pragma once

#include <QString>

class QHttpServer;

namespace kelvo::localcloud {

// The product's update feed and download page as the app meets them:
// `/appcast.xml` offers `version` for macOS and Linux (a test sets it to make a newer version
// appear) and names the local cloud's own error-report sink as `dsnAddress`, with `reportKey` as
// its public key; `/downloads` is the download page the Linux enclosure points at.
class UpdateFeedService
{
public:
    UpdateFeedService(QString version, QString reportKey);

    void registerRoutes(QHttpServer &server);

private:
    QString m_version;
    QString m_reportKey;
};

} // namespace kelvo::localcloud
