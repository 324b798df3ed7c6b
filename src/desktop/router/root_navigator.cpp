/*
 * Finds the visible secondary windows (dialogs, sheets, drawers, popups, tooltips and tool
 * windows) among the top-level widgets and orders them popups first, then the most deeply nested
 * first. popAboveFirst closes them in that order and returns guarded pointers, so a caller can
 * later hide, through remove, any that are still showing.
 */
#include "desktop/router/root_navigator.h"

#include <QApplication>
#include <QDialog>

#include <algorithm>

namespace kelvo {

namespace {

bool isRouteAboveFirst(const QWidget *widget)
{
    if (!widget->isWindow() || !widget->isVisible())
        return false;
    switch (widget->windowType()) {
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

// How many windows lie below this one (the windows it was opened from).
int depth(const QWidget *widget)
{
    int levels = 0;
    // Only ancestors that are windows count; plain parent widgets inside a window add nothing.
    // Example: a dialog opened from a dialog of the main window has depth 2.
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        levels += parent->isWindow() ? 1 : 0;
    return levels;
}

bool isPopup(const QWidget *widget)
{
    return widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip;
}

} // namespace

QList<QWidget *> RootNavigator::routesAboveFirst()
{
    QList<QWidget *> routes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (isRouteAboveFirst(widget))
            routes.append(widget);
    }
    // stable_sort keeps the order of topLevelWidgets among windows of the same kind and depth.
    std::stable_sort(routes.begin(), routes.end(), [](const QWidget *a, const QWidget *b) {
        if (isPopup(a) != isPopup(b))
            return isPopup(a);
        return depth(a) > depth(b);
    });
    return routes;
}

QList<QPointer<QWidget>> RootNavigator::popAboveFirst()
{
    QList<QPointer<QWidget>> popped;
    // The windows are collected as guarded pointers first, so one destroyed while earlier ones
    // close reads as null rather than dangling.
    for (QWidget *route : routesAboveFirst())
        popped.append(route);
    for (const QPointer<QWidget> &route : std::as_const(popped)) {
        // Closing one route may close (or delete) another.
        if (!route || !route->isVisible())
            continue;
        // A dialog is rejected rather than just closed, so it finishes with the Rejected result.
        if (auto *dialog = qobject_cast<QDialog *>(route.data()))
            dialog->reject();
        else
            route->close();
    }
    return popped;
}

void RootNavigator::remove(const QList<QPointer<QWidget>> &routes)
{
    for (const QPointer<QWidget> &route : routes) {
        if (route && route->isVisible())
            route->hide();
    }
}

} // namespace kelvo
