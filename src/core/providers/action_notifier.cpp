/*
 * Runs an action's work between a loading state and its outcome, and counts builds so that work
 * outliving a rebuild cannot overwrite the new state.
 */
#include "core/providers/action_notifier.h"

#include "core/providers/current_uid_provider.h"

namespace kelvo {

ActionState ActionNotifier::build(Ref &)
{
    return startIdle();
}

ActionState ActionNotifier::startIdle()
{
    ++m_builds;
    return ActionState::data({});
}

QCoro::Task<> ActionNotifier::perform(std::function<QCoro::Task<>()> start)
{
    auto guard = this->guard();
    const int build = m_builds;
    setState(ActionState::loading());
    std::optional<AsyncError> failure;
    try {
        // A start() that throws before giving a task is caught by the same handler as a failure of
        // the work.
        QCoro::Task<> work = start();
        co_await std::move(work);
    } catch (...) {
        failure = AsyncError::current();
    }
    // Each build calls startIdle, which bumps m_builds: work begun at count 1 and ending after a
    // rebuild to 2 sees 1 != 2 and leaves the fresh idle state alone.
    if (build != m_builds)
        co_return;
    setState(failure ? ActionState::error(*failure) : ActionState::data({}));
}

ActionState PhysicianActionNotifier::build(Ref &ref)
{
    watchPhysician(ref);
    return startIdle();
}

} // namespace kelvo
