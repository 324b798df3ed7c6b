/*
 * Turns the Firebase app's options into Firestore client settings and builds the default client
 * from them, with a token source for the signed-in user.
 */
#include "core/repositories/default_firestore.h"

#include "core/repositories/firebase_auth_token_source.h"
#include "platform/firebase/firebase_app.h"

#include <QUrl>

namespace kelvo {

firestore::FirestoreSettings firestoreSettings(const FirebaseOptions &options,
                                               std::shared_ptr<firestore::TokenSource> tokenSource)
{
    QUrl address;
    // Parsing the value as a URL authority splits "host:port". A host given without a port takes
    // the TLS-dependent default below.
    address.setAuthority(options.firestoreHost);
    firestore::FirestoreSettings settings;
    settings.useTls = options.firestoreTls;
    settings.host = address.host();
    settings.port = address.port(options.firestoreTls ? 443 : 8080);
    settings.projectId = options.projectId;
    settings.tokenSource = std::move(tokenSource);
    return settings;
}

firestore::Firestore defaultFirestore()
{
    FirebaseApp &app = FirebaseApp::instance();
    return firestore::Firestore(firestoreSettings(app.options(), std::make_shared<FirebaseAuthTokenSource>()));
}

} // namespace kelvo
