#pragma once

#include <QString>

namespace kelvo {

// The running application's version as a semantic version text ("0.1.0"), the build's own.
QString applicationVersion();

} // namespace kelvo
