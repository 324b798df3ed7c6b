// GCC 12 reports the std::optional<std::shared_ptr<...>> inside the state holders as maybe
// uninitialized once inlined here (a known false positive of that compiler).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "core/providers/profile_writer.h"

namespace kelvo {

bool isUsableUid(const QString &uid)
{
    return !uid.isEmpty() && uid != QLatin1String("null");
}

ProfileWriteRefused::ProfileWriteRefused()
    : std::runtime_error("No signed-in user: the profile was not changed")
{
}

} // namespace kelvo
