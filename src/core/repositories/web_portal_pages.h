#pragma once

#include <QString>

namespace kelvo {

// The pages the loopback server shows in the browser after a web-portal sign-in.
// `portalHost` is the web portal's host, `portalUrl` the address of its /portal page.
QString webPortalSuccessPage(const QString &portalHost, const QString &portalUrl);
QString webPortalFailurePage();

} // namespace kelvo
