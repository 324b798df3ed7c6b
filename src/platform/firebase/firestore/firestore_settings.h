#pragma once

#include "platform/firebase/firestore/token_source.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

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
    // While a stream is open (a live listener) the connection is pinged after keepaliveTime
    // without traffic and given up when a ping is not answered within keepaliveTimeout, so that
    // a connection that died silently is noticed and the listeners resume on a new one. Unset:
    // every 30 s over TLS (Google's front ends accept that; noticed within 40 s), none over
    // plaintext, where the emulator on loopback answers pings more often than every five
    // minutes by closing the connection.
    std::optional<std::chrono::milliseconds> keepaliveTime;
    std::chrono::milliseconds keepaliveTimeout{10000};
};

} // namespace kelvo::firestore
