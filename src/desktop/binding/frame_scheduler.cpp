#include "desktop/binding/frame_scheduler.h"

#include "desktop/binding/widget_ref.h"
#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"

#include <QCoreApplication>

#include <utility>
#include <vector>

namespace kelvo::detail {

namespace {

struct PostFrame
{
    QPointer<QObject> context;
    std::function<void()> callback;
};

std::vector<QPointer<WidgetRef>> s_dirty;
std::vector<PostFrame> s_postFrame;
bool s_framePosted = false;

} // namespace

void FrameScheduler::scheduleBuild(WidgetRef &ref)
{
    s_dirty.emplace_back(&ref);
    requestFrame();
}

void FrameScheduler::addPostFrameCallback(QObject *context, std::function<void()> callback)
{
    s_postFrame.push_back(PostFrame{context, std::move(callback)});
    requestFrame();
}

void FrameScheduler::requestFrame()
{
    if (s_framePosted || !QCoreApplication::instance())
        return;
    s_framePosted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &FrameScheduler::runFrame, Qt::QueuedConnection);
}

void FrameScheduler::runFrame()
{
    s_framePosted = false;
    // A build may mark further widgets (a parent's build changes what a child watches): they
    // are built in the same frame.
    while (!s_dirty.empty()) {
        const auto dirty = std::exchange(s_dirty, {});
        for (const QPointer<WidgetRef> &ref : dirty) {
            if (ref && ref->m_needsBuild)
                ref->runBuild();
        }
    }
    // Callbacks added from here on belong to the next frame.
    const auto callbacks = std::exchange(s_postFrame, {});
    for (const PostFrame &entry : callbacks) {
        if (!entry.context)
            continue;
        try {
            entry.callback();
        } catch (...) {
            reportAsyncError(AsyncError::current());
        }
    }
}

} // namespace kelvo::detail
