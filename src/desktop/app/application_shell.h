#pragma once

#include "desktop/app/startup.h"
#include "platform/state/state.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

namespace kelvo {

class PreferenceStore;
class HotKeyObserver;
class RouterBuilder;

// The application the start-up runs, inside the host's main window: the offline application
// (the no-connection screen alone), the update-required application, or the routed application:
// the root state scope with the preference store, the screenshot handler and the navigation
// service, above the hot-key observer, above RouterBuilder.
class ApplicationShell final : public QWidget
{
    Q_OBJECT
public:
    // `extraOverrides`: added to the root scope after the three of the start-up (tests).
    ApplicationShell(StartedApplication kind, std::shared_ptr<PreferenceStore> preferences,
                     const QList<Override> &extraOverrides = {}, QWidget *parent = nullptr);
    ~ApplicationShell() override;

    StartedApplication kind() const { return m_kind; }
    // The routed application's root scope and root component (null in the other two).
    Scope *scope() const { return m_scope; }
    RouterBuilder *routerBuilder() const { return m_routerBuilder; }

    // Puts the shell into `mainWindow`, in place of what the window showed before.
    static ApplicationShell *run(QWidget *mainWindow, StartedApplication kind,
                                 std::shared_ptr<PreferenceStore> preferences,
                                 const QList<Override> &extraOverrides = {});

private:
    StartedApplication m_kind;
    Scope *m_scope = nullptr;
    HotKeyObserver *m_hotKeys = nullptr;
    RouterBuilder *m_routerBuilder = nullptr;
};

// Why an automatic restart must wait: a recording runs, a session is starting or stopping, or a
// task of this machine still holds its recording for the upload. Reads only what already exists.
std::optional<QString> recordingWorkInProgress(Scope &scope);

} // namespace kelvo
