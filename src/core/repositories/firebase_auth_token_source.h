#pragma once

#include "platform/firebase/firestore/token_source.h"

namespace kelvo {

// Hands the Firestore client the ID token of the user signed in to the default Firebase app
// (renewed when due or asked for); no token while nobody is signed in. A failed renewal
// reaches the client, which fails the call.
class FirebaseAuthTokenSource final : public firestore::TokenSource
{
public:
    QCoro::Task<QString> token(bool forceRefresh) override;
};

} // namespace kelvo
