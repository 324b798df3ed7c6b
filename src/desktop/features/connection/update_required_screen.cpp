/*
 * Builds the update-required screen: a centred 24 px bold title on an auto-filled background, with
 * a drag area over the whole widget whose double tap starts, without waiting, a restore of the
 * full window at kRestoredSize.
 */
#include "desktop/features/connection/update_required_screen.h"

#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/tap_gestures.h"
#include "desktop/window/full_window_restore.h"
#include "desktop/window/window_drag_area.h"
#include "desktop/window/window_request.h"
#include "platform/async/detached_task.h"

#include <QVBoxLayout>

namespace kelvo {

UpdateRequiredScreen::UpdateRequiredScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("updateRequiredScreen"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    auto *title = new PlainLabel(QStringLiteral("Update required!"), this);
    title->setTextStyle(24, 700);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title, 0, Qt::AlignCenter);
    WindowDragArea::attach(this)->gestures()->onDoubleTap = [] { runDetached(restoreFullWindow(kRestoredSize)); };
}

void UpdateRequiredScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // This runs after the base handling on every show, not only the first, and the request is
    // started without being awaited.
    startWindowRequest([](WindowManager &window) { return window.setAlwaysOnTop(false); });
}

} // namespace kelvo
