/*
 * Builds the auth-state stream from whatever repository authRepositoryProvider holds, subscribing
 * to its listener when the stream is listened to and cancelling it at teardown.
 */
#pragma once

#include "core/providers/auth_providers.h"
#include "platform/async/stream.h"
#include "platform/firebase/auth/user.h"
#include "platform/state/state.h"

#include <memory>
#include <optional>

namespace kelvo {

// The signed-in Firebase user, or none; a new value on every sign-in and sign-out.
inline const auto authStateProvider = StreamProvider<std::optional<auth::User>>::autoDispose(
    [](Ref &ref) -> Stream<std::optional<auth::User>> {
        // Watched rather than read, so an override or rebuild of the repository provider rebuilds
        // this stream.
        const std::shared_ptr<AuthRepository> repository = ref.watch(authRepositoryProvider);
        return Stream<std::optional<auth::User>>([repository](StreamSink<std::optional<auth::User>> sink) {
            // Shared so that the teardown lambda, which is a copy, can still cancel the one
            // subscription.
            auto subscription = std::make_shared<auth::AuthStateSubscription>(
                repository->listenAuthStateChanges([sink](const std::optional<auth::User> &user) { sink.add(user); }));
            return [subscription] { subscription->cancel(); };
        });
    });

} // namespace kelvo
