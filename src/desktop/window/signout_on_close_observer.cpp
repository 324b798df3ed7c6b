/*
 * Drives the close sequence started by a window close request: the window is hidden and dropped
 * from the task bar, the user is signed out, and recording temp files are cleaned up. Then
 * m_exitProcess runs with status 0. onWindowClose starts close as a detached coroutine that holds
 * a shared pointer to the observer, so the object outlives every suspension. Window steps and the
 * sign-out catch and print their own failures, so the later steps still run. The provider builds
 * one observer and, on dispose, clears its Ref pointer so signOut never reads from an ended scope.
 */
#include "desktop/window/signout_on_close_observer.h"

#include "core/providers/auth_providers.h"
#include "core/services/recording_folder.h"
#include "desktop/window/window_request.h"
#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"
#include "platform/reporting/stack_trace.h"
#include "platform/window/window_manager.h"

#include <QCoreApplication>

namespace kelvo {

namespace {

// One line per frame, the innermost first: "#0 function (library)".
void printStackTrace(const std::exception_ptr &exception)
{
    // The stack saved where the exception was thrown is used when there is one; otherwise the
    // current stack at the catch site is captured.
    const std::optional<reporting::StackAddresses> thrown = reporting::throwSiteStack(exception);
    const QList<reporting::StackFrame> frames =
        reporting::symbolizeStack(thrown ? *thrown : reporting::captureStack(), true);
    // Indexes run backwards while number counts up: with three frames, index 2 prints as #0 and
    // index 0 as #2.
    for (qsizetype i = frames.size() - 1, number = 0; i >= 0; --i, ++number) {
        const reporting::StackFrame &frame = frames.at(i);
        const QString function = frame.function.isEmpty()
                                     ? QStringLiteral("0x") + QString::number(frame.instructionAddress, 16)
                                     : frame.function;
        QString line = QLatin1Char('#') + QString::number(number) + QLatin1Char(' ') + function;
        if (!frame.package.isEmpty())
            line += QStringLiteral(" (") + frame.package + QLatin1Char(')');
        consoleLog(line);
    }
}

// A window step of the close sequence; a failure is printed and the sequence goes on.
QCoro::Task<> windowStep(std::function<QCoro::Task<bool>(WindowManager &)> step)
{
    try {
        // Fetching the manager inside the try means a missing one is printed like a failed step.
        const std::shared_ptr<WindowManager> window = WindowManager::instance();
        QCoro::Task<bool> request = step(*window);
        co_await std::move(request);
    } catch (...) {
        printWindowRequestFailure(describeException(std::current_exception()));
    }
}

} // namespace

void exitApplication(int status)
{
    QCoreApplication::exit(status);
}

const Provider<std::shared_ptr<SignoutOnCloseObserver>> signoutOnCloseObserverProvider =
    Provider<std::shared_ptr<SignoutOnCloseObserver>>::keepAlive([](Ref &ref) {
        auto observer = std::make_shared<SignoutOnCloseObserver>(ref);
        ref.onDispose([observer] { observer->detachFromScope(); });
        return observer;
    });

SignoutOnCloseObserver::SignoutOnCloseObserver(Ref &ref, ExitProcess exitProcess)
    : m_ref(&ref)
    , m_exitProcess(exitProcess ? std::move(exitProcess) : ExitProcess(exitApplication))
{
}

void SignoutOnCloseObserver::onWindowClose()
{
    // m_closing is never reset, so a later close request is ignored and the sequence runs at most
    // once.
    if (m_closing)
        return;
    m_closing = true;
    runDetached(close(shared_from_this()));
}

QCoro::Task<> SignoutOnCloseObserver::close(std::shared_ptr<SignoutOnCloseObserver>)
{
    QCoro::Task<> hidden = windowStep([](WindowManager &window) { return window.hide(); });
    co_await std::move(hidden);
    QCoro::Task<> offTaskbar = windowStep([](WindowManager &window) { return window.setSkipTaskbar(true); });
    co_await std::move(offTaskbar);
    QCoro::Task<> signedOut = signOut();
    co_await std::move(signedOut);
    QCoro::Task<> cleaned = cleanupRecordingTempFiles();
    co_await std::move(cleaned);
    m_exitProcess(0);
}

QCoro::Task<> SignoutOnCloseObserver::signOut()
{
    try {
        // Throwing sends a disposed scope through the same log and stack-trace path as a failed
        // sign-out.
        if (!m_ref)
            throw std::logic_error("the application's state has ended");
        const std::shared_ptr<AuthRepository> repository = m_ref->read(authRepositoryProvider);
        QCoro::Task<> signingOut = repository->signOut();
        co_await std::move(signingOut);
        consoleLog(QStringLiteral("Firebase user signed out before exit"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        consoleLog(QStringLiteral("Error signing out during window close: ") + describeException(error));
        printStackTrace(error);
    }
}

} // namespace kelvo
