#pragma once

#include "core/models/locations.h"
#include "core/providers/user_stream_provider.h"

namespace kelvo {

// The practice location of the signed-in physician's profile; `us` until the profile is loaded.
class Location final : public Notifier<Locations>
{
public:
    Locations build(Ref &ref) override
    {
        const AsyncValue<UserModel> user = ref.watch(userStreamProvider);
        return user.hasValue() ? user.value().location() : Locations::us;
    }
};

inline const auto locationProvider = NotifierProvider<Location>::keepAlive();

} // namespace kelvo
