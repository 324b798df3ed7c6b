/*
 * Shows queued messages one at a time on the host found through the key. setMessage queues a
 * message only while a host exists and starts showing when nothing is on screen. showNext takes
 * messages off the queue until one shows, then records its host in m_shownOn and starts a timer
 * that calls hideCurrentSnackBar. hideCurrentSnackBar cancels that timer, hides the message if its
 * host is still current, and chains back to showNext. Host exceptions are caught and printed.
 */
#include "core/services/snackbar_messenger.h"

#include "platform/log/console_log.h"

namespace kelvo {

namespace {

void printWithoutHost(const QString &message)
{
    consoleLog(QStringLiteral("[SnackbarMessenger] ScaffoldMessengerState is null, message: ") + message);
}

void printError(const QString &error)
{
    consoleLog(QStringLiteral("[SnackbarMessenger] Error showing snackbar: ") + error);
}

} // namespace

SnackbarMessenger::SnackbarMessenger(std::shared_ptr<ScaffoldMessengerKey> key)
    : m_key(std::move(key))
{
}

void SnackbarMessenger::setMessage(const QString &message, std::chrono::milliseconds duration)
{
    if (!m_key || !m_key->currentState()) {
        printWithoutHost(message);
        return;
    }
    // A negative duration is clamped to zero, so it shows for a zero-length timer.
    m_waiting.push_back({message, std::max(duration, std::chrono::milliseconds(0))});
    if (!isShowing())
        showNext();
}

void SnackbarMessenger::hideCurrentSnackBar()
{
    if (!isShowing())
        return;
    // Cancelling first keeps a dismissed message's timer from later hiding the message that
    // follows it.
    m_timer.cancel();
    SnackbarHost *shownOn = std::exchange(m_shownOn, nullptr);
    // A host that has gone (or was replaced) has nothing to hide.
    if (shownOn == m_key->currentState()) {
        try {
            shownOn->hideSnackbar();
        } catch (const std::exception &error) {
            printError(QString::fromUtf8(error.what()));
        }
    }
    showNext();
}

void SnackbarMessenger::showNext()
{
    while (!m_waiting.empty()) {
        // The entry is copied before pop_front destroys it.
        const Waiting next = m_waiting.front();
        m_waiting.pop_front();
        SnackbarHost *host = m_key->currentState();
        if (!host) {
            // The shell went away while the message waited.
            printWithoutHost(next.message);
            continue;
        }
        try {
            host->showSnackbar(next.message);
        } catch (const std::exception &error) {
            printError(QString::fromUtf8(error.what()));
            // A message whose show threw is dropped, and the loop tries the next one.
            continue;
        }
        m_shownOn = host;
        // The timer captures this, and when it fires it hides the message and moves on to the
        // next.
        m_timer = Clock::instance().startTimer(next.duration, [this] { hideCurrentSnackBar(); });
        return;
    }
}

} // namespace kelvo
