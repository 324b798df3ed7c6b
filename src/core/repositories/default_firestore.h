#pragma once

#include "platform/config/build_settings.h"
#include "platform/firebase/firestore/firestore.h"

#include <memory>

namespace kelvo {

// Where the Firestore client of `options` talks: the host and port of `firestoreHost`
// ("127.0.0.1:8080"; the port defaults to 443 with TLS, 8080 without), TLS as configured,
// the project's default database, with `tokenSource` for the authorization.
firestore::FirestoreSettings firestoreSettings(const FirebaseOptions &options,
                                               std::shared_ptr<firestore::TokenSource> tokenSource);

// The default Cloud Firestore instance: the default Firebase app's project and Firestore host,
// authorised with the signed-in user's ID token (the connection closes once the last copy and
// the last reference made from it are gone).
firestore::Firestore defaultFirestore();

} // namespace kelvo
