// GCC 12 reports the std::optional<std::shared_ptr<...>> inside the state holders as maybe
// uninitialized once inlined here (a known false positive of that compiler).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "core/providers/auth_providers.h"

namespace kelvo {

Stream<std::optional<auth::User>> authStateChanges(std::shared_ptr<AuthRepository> repository)
{
    return Stream<std::optional<auth::User>>(
        [repository](StreamSink<std::optional<auth::User>> sink) -> std::function<void()> {
            auto subscription = std::make_shared<auth::AuthStateSubscription>(
                repository->listenAuthStateChanges([sink](const std::optional<auth::User> &user) { sink.add(user); }));
            return [subscription] { subscription->cancel(); };
        });
}

} // namespace kelvo
