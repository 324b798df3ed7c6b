#pragma once

#include "platform/config/build_settings.h"

#include <memory>

namespace kelvo {

namespace auth {
class FirebaseAuth;
}

// The default Firebase app: the options it was initialised with and its Authentication
// instance, from which the Firestore and functions clients take the user's ID token.
class FirebaseApp
{
public:
    // Initialises the default app (again, when already initialised: tests point it at their
    // own local cloud this way).
    static FirebaseApp &initializeApp(const FirebaseOptions &options);
    // The default app; initialised from the current build settings on first use.
    static FirebaseApp &instance();

    const FirebaseOptions &options() const { return m_options; }
    auth::FirebaseAuth &auth() const { return *m_auth; }

    ~FirebaseApp();

private:
    explicit FirebaseApp(const FirebaseOptions &options);

    FirebaseOptions m_options;
    std::unique_ptr<auth::FirebaseAuth> m_auth;
};

} // namespace kelvo
