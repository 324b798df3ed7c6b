#pragma once

#include "core/models/ai_task.h"
#include "desktop/binding/widget_ref.h"

#include <QWidget>

class QHBoxLayout;
class QToolButton;

namespace kelvo {

class CircleActionButton;
class PlainLabel;
class Shimmer;

// One task of a task list: its status icon, the patient's name and the actions its status
// allows (a waiting recording: identify from a screenshot, open the resolver, cancel; a failed
// task: retry; an open task: cancel). The row is tinted by status; a processing task shimmers,
// and in a compact row a just completed one too. A click elsewhere on the row opens the task's
// details.
//
// The list gives a row the task's newest value with setTask(); the row's busy flags (a running
// identification or cancel) stay with the row.
class TaskItemWidget : public QWidget
{
    Q_OBJECT

public:
    // Spacing in a compact row: the compact panel gives each task this much height, the space
    // below the row included.
    static constexpr int kCompactHeight = 35;
    static constexpr int kSpaceBelow = 4;

    TaskItemWidget(const AITask &task, bool compact, QWidget *parent = nullptr);

    void setTask(const AITask &task);
    const AITask &task() const { return m_task; }
    bool isCompact() const { return m_compact; }
    bool isIdentifying() const { return m_identifying; }
    bool isCancelling() const { return m_cancelling; }

    // The parts as shown now (tests and pictures): the status icon or spinner, the name, the
    // shimmer around the row, the row's fill and border (invalid: none), and the actions
    // (null when the status offers them not).
    QWidget *statusIndicator() const { return m_indicator; }
    PlainLabel *nameLabel() const { return m_name; }
    Shimmer *shimmer() const { return m_shimmer; }
    QColor background() const;
    QColor border() const;
    CircleActionButton *identifyButton() const { return m_identify; }
    CircleActionButton *resolveButton() const { return m_resolve; }
    CircleActionButton *cancelCircleButton() const { return m_cancelCircle; }
    QToolButton *retryButton() const { return m_retry; }
    QToolButton *cancelButton() const { return m_cancel; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    class Frame;

    void rebuild();
    void clearActions();
    void openDetails();
    QCoro::Task<> identifyFromScreenshot();
    QCoro::Task<> cancelWaitingTask();

    AITask m_task;
    const bool m_compact;
    bool m_identifying = false;
    bool m_cancelling = false;
    bool m_pressed = false;
    std::optional<TaskStatus> m_builtStatus;

    Frame *m_frame;
    Shimmer *m_shimmer;
    QHBoxLayout *m_row;
    QWidget *m_indicator = nullptr;
    PlainLabel *m_name;
    CircleActionButton *m_identify = nullptr;
    CircleActionButton *m_resolve = nullptr;
    CircleActionButton *m_cancelCircle = nullptr;
    QToolButton *m_retry = nullptr;
    QToolButton *m_cancel = nullptr;
    QList<QWidget *> m_actions;
    WidgetRef m_ref;
};

} // namespace kelvo
