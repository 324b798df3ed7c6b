/*
 * Awaits the end of the current frame: a post-frame callback, whose context is the event itself,
 * fires a one-shot event that the coroutine waits on.
 */
#include "desktop/binding/end_of_frame.h"

#include "desktop/binding/frame_scheduler.h"
#include "platform/async/one_shot_event.h"

#include <memory>

namespace kelvo {

QCoro::Task<> endOfFrame()
{
    auto frameEnded = std::make_shared<OneShotEvent>();
    OneShotEvent *event = frameEnded.get();
    detail::FrameScheduler::addPostFrameCallback(event, [event] { event->fire(); });
    co_await frameEnded->wait();
}

} // namespace kelvo
