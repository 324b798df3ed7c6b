/*
 * Keeps the default FirebaseApp in a function-local static, created lazily from the build settings
 * or replaced by initializeApp.
 */
#include "platform/firebase/firebase_app.h"

#include "platform/firebase/auth/firebase_auth.h"

namespace kelvo {

namespace {

std::unique_ptr<FirebaseApp> &defaultApp()
{
    static std::unique_ptr<FirebaseApp> app;
    return app;
}

} // namespace

FirebaseApp::FirebaseApp(const FirebaseOptions &options)
    : m_options(options)
    , m_auth(std::make_unique<auth::FirebaseAuth>(options))
{
}

FirebaseApp::~FirebaseApp() = default;

FirebaseApp &FirebaseApp::initializeApp(const FirebaseOptions &options)
{
    // Replacing the app destroys the previous one and its FirebaseAuth, so references taken from
    // it earlier no longer refer to a live object.
    defaultApp().reset(new FirebaseApp(options));
    return *defaultApp();
}

FirebaseApp &FirebaseApp::instance()
{
    if (!defaultApp())
        return initializeApp(BuildSettings::current().firebase);
    return *defaultApp();
}

} // namespace kelvo
