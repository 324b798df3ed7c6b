/*
 * Watches the current uid and makes it the owner of the calling holder.
 */
#include "core/providers/current_uid_provider.h"

namespace kelvo {

std::optional<QString> watchPhysician(Ref &ref)
{
    const std::optional<QString> uid = ref.watch(currentUidProvider);
    // A change of uid rebuilds the holder.
    ref.ownedBy(uid.value_or(QString()));
    return uid;
}

} // namespace kelvo
