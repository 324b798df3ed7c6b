#pragma once

#include "platform/state/state.h"
#include "platform/window/window_listener.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace kelvo {

// Takes over closing the window while the main area is shown (the router adds it and switches
// prevent-close on): the window is hidden and leaves the task bar, the physician is signed out,
// the recording folder is deleted and the process ends with status 0. The sequence runs once;
// a close request while it runs does nothing.
//
// A failed sign-out is printed with its stack trace and the sequence goes on; so does a failed
// window step (printed), so that closing always ends the process.
class SignoutOnCloseObserver final : public WindowListener,
                                     public std::enable_shared_from_this<SignoutOnCloseObserver>
{
public:
    // Ends the process with a status (by default by leaving the application's event loops).
    using ExitProcess = std::function<void(int status)>;

    explicit SignoutOnCloseObserver(Ref &ref, ExitProcess exitProcess = {});

    void onWindowClose() override;

    // Set once the close sequence has started.
    bool isClosing() const { return m_closing; }

    void detachFromScope() { m_ref = nullptr; }

private:
    QCoro::Task<> close(std::shared_ptr<SignoutOnCloseObserver> self);
    QCoro::Task<> signOut();

    Ref *m_ref;
    ExitProcess m_exitProcess;
    bool m_closing = false;
};

// The default: QCoreApplication::exit with the status.
void exitApplication(int status);

// One observer for the life of the process.
extern const Provider<std::shared_ptr<SignoutOnCloseObserver>> signoutOnCloseObserverProvider;

} // namespace kelvo
