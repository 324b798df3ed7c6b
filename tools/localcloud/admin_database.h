#pragma once

#include "platform/firebase/firestore/firestore.h"

#include <QString>

namespace kelvo::localcloud {

// The database as the cloud side sees it: the Firestore service at `address` ("host:port",
// plaintext on loopback) with administrator access (the emulator's "owner" token), which the
// access rules do not govern.
firestore::Firestore adminDatabase(const QString &address, const QString &projectId);

} // namespace kelvo::localcloud
