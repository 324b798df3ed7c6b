/*
 * Builds the single table of screen factories that RouteScreens declares, once, on the first call,
 * and gives every caller that same instance. Each entry makes a fresh widget only when the router
 * invokes it (openSettings runs openSettingsDialog instead). So no screen exists until its route
 * is laid out.
 */
#include "desktop/router/route_screens.h"

#include "desktop/features/compact_panel/mini_app.h"
#include "desktop/features/connection/no_connection_screen.h"
#include "desktop/features/gates/login_screen.h"
#include "desktop/features/gates/onboarding_screen.h"
#include "desktop/features/gates/pending_approval_screen.h"
#include "desktop/features/navigation/nav_rail.h"
#include "desktop/features/patient/patient_view.h"
#include "desktop/features/session_start/select_a_patient_view.h"
#include "desktop/features/session_start/start_ai_screen.h"
#include "desktop/features/settings/dialog/settings_dialog.h"
#include "desktop/features/tasks/task_list_widget.h"
#include "desktop/features/tasks/unassigned_task_screen.h"

namespace kelvo {

const RouteScreens &routeScreens()
{
    // Built on the first call and kept for the program's life. The designated initialisers follow
    // the member order of RouteScreens. patientPageScopedHolders gives an empty list, so the
    // patient page's nested scope overrides only selectedPatientIdProvider.
    static const RouteScreens screens{
        .noConnectionScreen = [] { return new NoConnectionScreen(); },
        .loginScreen = [] { return new LoginScreen(); },
        .pendingApprovalScreen = [] { return new PendingApprovalScreen(); },
        .onboardingScreen = [] { return new OnboardingScreen(); },
        .miniApp = [] { return new MiniApp(); },
        .navRail = [] { return new NavRail(); },
        .selectAPatientView = [] { return new SelectAPatientView(); },
        .patientView = [] { return new PatientView(); },
        .startAIScreen = [] { return new StartAIScreen(); },
        .unassignedTaskScreen = [](const QString &taskId, bool fromMini) { return new UnassignedTaskScreen(taskId, fromMini); },
        .taskList = [](bool compact) -> QWidget * { return new TaskListWidget(compact); },
        .openSettings = [](QWidget *opener) { openSettingsDialog(opener); },
        .patientPageScopedHolders = [] { return QList<Override>{}; },
    };
    return screens;
}

} // namespace kelvo
