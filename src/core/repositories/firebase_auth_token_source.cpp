#include "core/repositories/firebase_auth_token_source.h"

#include "platform/firebase/auth/firebase_auth.h"

namespace kelvo {

QCoro::Task<QString> FirebaseAuthTokenSource::token(bool forceRefresh)
{
    // The default app's instance at each call: the app may have been initialised again.
    const std::optional<QString> token = co_await auth::FirebaseAuth::instance().getIdToken(forceRefresh);
    co_return token.value_or(QString());
}

} // namespace kelvo
