#pragma once

// The state the router's gates read, under the test's control: the signed-in user, the
// physician's profile (or none yet) and the machine's connectivity (a monitor the test drives).

#include "fake_connectivity_monitor.h"

#include "core/models/user_model.h"
#include "core/providers/auth_providers.h"
#include "core/providers/connectivity_provider.h"
#include "core/providers/user_stream_provider.h"
#include "platform/state/state.h"

#include <memory>
#include <optional>

namespace kelvo::test {

class FakeSignedInUser final : public Notifier<std::optional<auth::User>>
{
public:
    std::optional<auth::User> build(Ref &) override { return std::nullopt; }
    void set(const std::optional<auth::User> &user) { setState(user); }
};

// The profile as the profile stream gives it: none while it has not arrived.
class FakeProfile final : public Notifier<std::optional<UserModel>>
{
public:
    std::optional<UserModel> build(Ref &) override { return std::nullopt; }
    void set(const std::optional<UserModel> &profile) { setState(profile); }
};

inline const auto fakeSignedInUserProvider = NotifierProvider<FakeSignedInUser>::keepAlive();
inline const auto fakeProfileProvider = NotifierProvider<FakeProfile>::keepAlive();

inline auth::User physician()
{
    return auth::User{QStringLiteral("uid-physician"), QStringLiteral("doc@example.com"), QStringLiteral("Doc"),
                      QString(), QStringLiteral("google.com")};
}

inline UserModel profile(bool approved, bool onboarded)
{
    UserModelFields fields;
    fields.uid = QStringLiteral("uid-physician");
    fields.email = QStringLiteral("doc@example.com");
    fields.isApproved = approved;
    fields.onBoardingCompleted = onboarded;
    return UserModel(fields);
}

// The overrides that put the gates under the test's control.
inline QList<Override> gateOverrides(const std::shared_ptr<FakeConnectivityMonitor> &monitor)
{
    return {
        authStateProvider.overrideWith(
            [](Ref &ref) { return Stream<std::optional<auth::User>>::value(ref.watch(fakeSignedInUserProvider)); }),
        userStreamProvider.overrideWith([](Ref &ref) -> Stream<UserModel> {
            const std::optional<UserModel> current = ref.watch(fakeProfileProvider);
            if (!current)
                return Stream<UserModel>([](StreamSink<UserModel>) -> std::function<void()> { return {}; });
            return Stream<UserModel>::value(*current);
        }),
        connectivityMonitorProvider.overrideWithValue(std::shared_ptr<ConnectivityMonitor>(monitor)),
    };
}

// Every gate passed: online, signed in, approved, onboarded.
inline void passAllGates(Scope &scope, FakeConnectivityMonitor &monitor)
{
    if (!monitor.current().contains(ConnectivityKind::ethernet))
        monitor.goOnline();
    scope.notifier(fakeSignedInUserProvider).set(physician());
    scope.notifier(fakeProfileProvider).set(profile(true, true));
}

} // namespace kelvo::test
