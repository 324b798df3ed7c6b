#pragma once

#include "platform/state/holder.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace kelvo {

// The screens the routes show, one factory each: the one table where a screen is plugged in.
// A screen that is not built yet shows a PlaceholderPage with its name. Each factory makes a
// new widget without a parent; the router lays it out on the route's page, whose scope (the
// router's, or the patient page's nested scope) the screen finds through its ancestors.
struct RouteScreens
{
    using Screen = std::function<QWidget *()>;

    Screen noConnectionScreen;
    Screen loginScreen;
    Screen pendingApprovalScreen;
    Screen onboardingScreen;
    // The compact panel: every main-area route in a window narrower than 600.
    Screen miniApp;
    // The wide /0 and patient routes: the navigation column beside the pane.
    Screen navRail;
    Screen selectAPatientView;
    Screen patientView;
    Screen startAIScreen;
    // taskId: the route's parameter; fromMini: its query parameter was "true".
    std::function<QWidget *(const QString &taskId, bool fromMini)> unassignedTaskScreen;

    // The AI task list that the navigation column (full form) and the compact panel (compact
    // form: one 35-pixel row per recent task) show.
    std::function<QWidget *(bool compact)> taskList;
    // Opens the settings dialog over `parent` (the user tile's click).
    std::function<void(QWidget *parent)> openSettings;

    // Holders that watch selectedPatientIdProvider and so need a value of their own in each
    // patient page's scope (listed as holder.scoped()).
    std::function<QList<Override>()> patientPageScopedHolders;
};

const RouteScreens &routeScreens();

} // namespace kelvo
