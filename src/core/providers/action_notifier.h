#pragma once

#include "platform/state/state.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <variant>

namespace kelvo {

// What a screen shows of an action it started without waiting: idle (data), loading while the
// action runs, or the error that ended it.
using ActionState = AsyncValue<std::monostate>;

// The base of the notifiers through which screens start actions whose failure the physician
// should see (sign-in, the patient and task actions, saves). Each action method runs its work
// through perform(): the state is loading meanwhile, then idle, or the work's error. The methods
// never throw, so a screen starts them without waiting and shows the state; only what is truly
// unexpected reaches the asynchronous error hook. A second action while one runs overwrites the
// state when it ends; an action that ends after the holder was built again (a physician's
// actions start idle for the next physician) leaves the new state alone.
//
//   runDetached(scope.notifier(patientActionsProvider).completePatient(id));
//   scope.listen(patientActionsProvider, [this](const ActionState &state) { showBusy(state.isLoading()); }, true);
class ActionNotifier : public Notifier<ActionState>
{
public:
    // Idle. A subclass whose actions are one physician's calls startIdle() from a build that
    // watches the physician.
    ActionState build(Ref &ref) override;

protected:
    ActionState startIdle();
    // Sets loading, starts the work with `start` and waits for it: then idle, or the error that
    // the start or the work ended with. Never throws.
    QCoro::Task<> perform(std::function<QCoro::Task<>()> start);

private:
    int m_builds = 0;
};

// The actions of the signed-in physician: idle again whenever the physician changes.
class PhysicianActionNotifier : public ActionNotifier
{
public:
    ActionState build(Ref &ref) override;
};

// An action state of a screen's own, for an action that has no notifier of its own (a
// preference setter, a profile write): run() records its outcome.
//   runDetached(scope.notifier(actionProvider(QStringLiteral("notePreferences")))
//                   .run(scope.notifier(historyPrefProvider).setString(text)));
class ScreenAction final : public ActionNotifier
{
public:
    QCoro::Task<> run(QCoro::Task<> work)
    {
        auto started = std::make_shared<QCoro::Task<>>(std::move(work));
        return perform([started] { return std::move(*started); });
    }
};

// One action state per key (a screen's name), kept while the screen observes it.
inline const auto actionProvider = Family<NotifierProvider<ScreenAction>, QString>::autoDispose(
    [](Ref &, const QString &) { return std::make_unique<ScreenAction>(); });

} // namespace kelvo
