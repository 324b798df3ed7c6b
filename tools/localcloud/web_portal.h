#pragma once

#include "identity_service.h"

class QHttpServer;

namespace kelvo::localcloud {

// The product's web portal as the desktop app meets it: `/signin?desktop=true&port=N` signs the
// test physician in (through Apple unless `issuer` says otherwise) and sends the browser to the
// app's loopback `/callback` with the tokens; `/portal` is the account page, `/` the start page.
//
// For tests, `/signin` also takes `issuer` = "apple" (default), "google", "google-host" (the
// bare host name as issuer) or "other", and `tokens` = "none" (a callback without tokens) or
// "id-only" (no access token).
class WebPortal
{
public:
    explicit WebPortal(IdentityService &identity);

    void registerRoutes(QHttpServer &server);

private:
    IdentityService &m_identity;
};

} // namespace kelvo::localcloud
