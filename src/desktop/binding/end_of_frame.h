#pragma once

#include <QCoro/QCoroTask>

namespace kelvo {

// Completes once the current frame has ended: after the builds of the next frame and the
// post-frame work queued before this call.
QCoro::Task<> endOfFrame();

} // namespace kelvo
