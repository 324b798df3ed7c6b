#pragma once

#include "platform/firebase/firestore/firestore_settings.h"

namespace kelvo::test {

// Settings for a gRPC service of the test's own on loopback, in plaintext, project "p".
inline firestore::FirestoreSettings loopbackFirestoreSettings(int port)
{
    firestore::FirestoreSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.useTls = false;
    settings.projectId = QStringLiteral("p");
    return settings;
}

} // namespace kelvo::test
