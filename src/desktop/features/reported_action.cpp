/*
 * Turns a failing task into a console line and an optional snackbar message instead of a thrown
 * error; runReportingFailure starts that wrapper detached, and awaitReportingFailure returns
 * whether the task succeeded.
 */
#include "desktop/features/reported_action.h"

#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

namespace kelvo {

QCoro::Task<bool> awaitReportingFailure(QCoro::Task<> action, std::shared_ptr<SnackbarMessenger> messenger,
                                        FailureReport report)
{
    QString failure;
    try {
        co_await std::move(action);
        co_return true;
    } catch (...) {
        // The text is taken while the exception is still current; logging and the snackbar wait
        // until the handler has ended.
        failure = describeException(std::current_exception());
    }
    consoleLog(report.consoleLine + failure);
    if (messenger)
        messenger->setMessage(report.message);
    co_return false;
}

void runReportingFailure(QCoro::Task<> action, std::shared_ptr<SnackbarMessenger> messenger, FailureReport report)
{
    runDetached(awaitReportingFailure(std::move(action), std::move(messenger), std::move(report)));
}

} // namespace kelvo
