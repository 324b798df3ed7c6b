#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace kelvo {

class WidgetRef;

namespace detail {

// The screens' frames. A frame is one queued event-loop turn in which every widget whose
// watched holders changed is built again (in the order they were marked), and after that
// the post-frame callbacks run (effects, afterFrame work). Work posted by a post-frame
// callback runs in the next frame. Everything is on the UI thread.
class FrameScheduler
{
public:
    static void scheduleBuild(WidgetRef &ref);
    // `callback` runs after the builds of the next frame, unless `context` is gone by then.
    static void addPostFrameCallback(QObject *context, std::function<void()> callback);

private:
    static void requestFrame();
    static void runFrame();
};

} // namespace detail

} // namespace kelvo
