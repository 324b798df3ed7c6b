#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kelvo {

// Who is signed in, asked at the moment an operation needs it: the uid, or none.
using UidSource = std::function<std::optional<QString>()>;

// The signed-in physician's uid; fails with "No authenticated user found" when nobody is.
QString requireSignedIn(const UidSource &signedInUid);

} // namespace kelvo
