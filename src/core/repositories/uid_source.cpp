#include "core/repositories/uid_source.h"

#include <stdexcept>

namespace kelvo {

QString requireSignedIn(const UidSource &signedInUid)
{
    const std::optional<QString> uid = signedInUid ? signedInUid() : std::nullopt;
    if (!uid)
        throw std::runtime_error("No authenticated user found");
    return *uid;
}

} // namespace kelvo
