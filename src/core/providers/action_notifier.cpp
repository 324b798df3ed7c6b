#include "core/providers/action_notifier.h"

namespace kelvo {

ActionState ActionNotifier::build(Ref &)
{
    return ActionState::data({});
}

QCoro::Task<> ActionNotifier::perform(std::function<QCoro::Task<>()> start)
{
    auto guard = this->guard();
    setState(ActionState::loading());
    try {
        QCoro::Task<> work = start();
        co_await std::move(work);
    } catch (...) {
        setState(ActionState::error(AsyncError::current()));
        co_return;
    }
    setState(ActionState::data({}));
}

} // namespace kelvo
