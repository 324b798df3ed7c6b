#pragma once

#include "core/providers/profile_notifier.h"

namespace kelvo {

// Whether the physician has completed onboarding: the profile's onBoardingCompleted, false
// until a profile value arrives. The router follows it.
class OnBoardingCompleted final : public ProfileNotifier<bool>
{
public:
    // Holds the flag at once, then writes it to the profile of the current profile value (or,
    // before any has arrived, of the signed-in user). Without a signed-in physician the flag
    // changes in memory only. A failed write fails the result; the flag stays until the next
    // profile value.
    QCoro::Task<> set(bool completed);

protected:
    bool fromProfile(const UserModel &user) const override { return user.onBoardingCompleted(); }
    bool fallback() const override { return false; }
};

inline const auto onBoardingCompletedProvider = NotifierProvider<OnBoardingCompleted>::autoDispose();

} // namespace kelvo
