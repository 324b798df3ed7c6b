/*
 * Turns mouse-button releases on widgets into click breadcrumbs by filtering every event of the
 * application. It remembers the last release's time stamp and receiver, so a release passed on to
 * parents is reported once, for the widget that received it first.
 */
#include "platform/reporting/user_interaction_recorder.h"

#include "platform/reporting/error_reporting.h"

#include <QCoreApplication>
#include <QInputEvent>

namespace kelvo::reporting {

namespace {

// True only for a strict ancestor up the parent chain; the object itself and a null object give
// false.
bool isAncestor(const QObject *ancestor, const QObject *object)
{
    for (const QObject *parent = object ? object->parent() : nullptr; parent; parent = parent->parent())
        if (parent == ancestor)
            return true;
    return false;
}

} // namespace

UserInteractionRecorder::UserInteractionRecorder(QObject *parent)
    : QObject(parent)
{
    if (auto *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

UserInteractionRecorder::~UserInteractionRecorder()
{
    if (auto *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool UserInteractionRecorder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType()) {
        // An unused release travels on to the parents as a copy with the same time stamp: count
        // the first receiver.
        const quint64 timestamp = static_cast<const QInputEvent *>(event)->timestamp();
        // Example: a release stamped 500 reaches a button, then its parent frame with stamp 500;
        // the frame is the button's ancestor, so the second delivery is skipped.
        const bool propagated = timestamp == m_lastTimestamp && m_lastReceiver && isAncestor(watched, m_lastReceiver);
        m_lastTimestamp = timestamp;
        m_lastReceiver = watched;
        if (!propagated)
            addUserInteractionBreadcrumb(watched, QStringLiteral("click"));
    }
    // The base filter returns false, so the event is never consumed.
    return QObject::eventFilter(watched, event);
}

} // namespace kelvo::reporting
