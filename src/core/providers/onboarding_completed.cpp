/*
 * Sets the onboarding flag in memory first, then finds a uid from the live profile or from the
 * auth repository, and merges the flag into that user's profile document.
 */
#include "core/providers/onboarding_completed.h"

#include "core/providers/auth_providers.h"

namespace kelvo {

QCoro::Task<> OnBoardingCompleted::set(bool completed)
{
    auto guard = this->guard();
    setState(completed);
    QString uid;
    const AsyncValue<UserModel> profile = ref().read(userStreamProvider);
    if (const UserModel *user = profile.valueOrNull()) {
        uid = user->uid();
    } else if (const std::optional<auth::User> signedIn = ref().read(authRepositoryProvider)->currentUser()) {
        uid = signedIn->uid;
    }
    // An empty or "null" uid means nobody is signed in, so nothing is written.
    if (!isUsableUid(uid))
        co_return;
    const ProfileWriter writer = ref().read(profileWriterProvider);
    firestore::Map data{{QStringLiteral("onBoardingCompleted"), completed}};
    co_await writer(uid, std::move(data));
}

} // namespace kelvo
