#pragma once

#include "platform/firebase/firestore/token_source.h"

#include <QString>

#include <chrono>
#include <memory>

namespace kelvo::firestore {

// Where and as whom a Firestore instance talks: production over TLS
// (firestore.googleapis.com:443), or the emulator over plaintext on loopback.
struct FirestoreSettings
{
    QString host = QStringLiteral("firestore.googleapis.com");
    int port = 443;
    bool useTls = true;
    QString projectId;
    QString databaseId = QStringLiteral("(default)");
    std::shared_ptr<TokenSource> tokenSource; // none: no authorization header
    std::chrono::milliseconds callTimeout{60000}; // each request/response call
};

} // namespace kelvo::firestore
