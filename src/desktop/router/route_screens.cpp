#include "desktop/router/route_screens.h"

#include "desktop/features/connection/no_connection_screen.h"
#include "desktop/features/gates/login_screen.h"
#include "desktop/features/gates/onboarding_screen.h"
#include "desktop/features/gates/pending_approval_screen.h"
#include "desktop/features/patient/patient_view.h"
#include "desktop/features/tasks/unassigned_task_screen.h"
#include "desktop/router/placeholder_page.h"

namespace kelvo {

namespace {

RouteScreens::Screen placeholder(const char *screenName)
{
    return [screenName] { return new PlaceholderPage(QString::fromLatin1(screenName)); };
}

} // namespace

const RouteScreens &routeScreens()
{
    static const RouteScreens screens{
        .noConnectionScreen = [] { return new NoConnectionScreen(); },
        .loginScreen = [] { return new LoginScreen(); },
        .pendingApprovalScreen = [] { return new PendingApprovalScreen(); },
        .onboardingScreen = [] { return new OnboardingScreen(); },
        .miniApp = placeholder("MiniApp"),
        .navRail = placeholder("NavRail"),
        .selectAPatientView = placeholder("SelectAPatientView"),
        .patientView = [] { return new PatientView(); },
        .startAIScreen = placeholder("StartAIScreen"),
        .unassignedTaskScreen = [](const QString &taskId, bool fromMini) { return new UnassignedTaskScreen(taskId, fromMini); },
        .patientPageScopedHolders = [] { return QList<Override>{}; },
    };
    return screens;
}

} // namespace kelvo
