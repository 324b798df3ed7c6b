/*
 * Turns the repository's auth listener into a stream and its current user into a uid source; both
 * lambdas capture the repository's shared pointer, so it lives as long as either.
 */
#include "core/providers/auth_providers.h"

namespace kelvo {

Stream<std::optional<auth::User>> authStateChanges(std::shared_ptr<AuthRepository> repository)
{
    return Stream<std::optional<auth::User>>(
        [repository](StreamSink<std::optional<auth::User>> sink) -> std::function<void()> {
            // Held in a shared pointer so that the copied teardown function below still owns the
            // subscription.
            auto subscription = std::make_shared<auth::AuthStateSubscription>(
                repository->listenAuthStateChanges([sink](const std::optional<auth::User> &user) { sink.add(user); }));
            // Cancelling on teardown stops the listener from adding to a sink that is gone.
            return [subscription] { subscription->cancel(); };
        });
}

UidSource signedInUidOf(std::shared_ptr<AuthRepository> repository)
{
    return [repository]() -> std::optional<QString> {
        const std::optional<auth::User> user = repository->currentUser();
        return user ? std::optional<QString>(user->uid) : std::nullopt;
    };
}

} // namespace kelvo
