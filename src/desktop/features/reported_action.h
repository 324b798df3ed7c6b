#pragma once

#include "core/services/snackbar_messenger.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace kelvo {

// What a screen prints and shows when an action it started without waiting fails.
struct FailureReport
{
    QString consoleLine{}; // printed followed by the error's text
    QString message{};     // one short sentence for the physician
};

// Starts `action` without waiting. A failure is printed (report.consoleLine and the error) and
// shown through `messenger`; it never reaches the asynchronous error hook, which restarts the
// application. Holds nothing of the widget that started it, so the widget may go first.
void runReportingFailure(QCoro::Task<> action, std::shared_ptr<SnackbarMessenger> messenger, FailureReport report);

// Awaits `action` and reports a failure as runReportingFailure does; true when it succeeded.
QCoro::Task<bool> awaitReportingFailure(QCoro::Task<> action, std::shared_ptr<SnackbarMessenger> messenger,
                                        FailureReport report);

} // namespace kelvo
