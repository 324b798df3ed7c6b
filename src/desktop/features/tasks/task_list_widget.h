#pragma once

#include "desktop/binding/widget_ref.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace kelvo {

class ExpandableTile;
class TaskItemWidget;

// The physician's AI tasks, in one of two forms:
// - compact: a column of the recent tasks (the compact panel);
// - otherwise an expandable "Tasks" tile over every listed task, newest first, as high as its
//   rows up to a third of the window and scrolling beyond; its leading icon warns (amber) while
//   a task failed or waits for its patient, else spins while one is queued or processing.
// Without a form given, the list is compact exactly when its window is at most 261 wide. It
// shows nothing (and takes no room) while there are no tasks at all, and the compact form
// nothing while there are no recent tasks.
class TaskListWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCompactMaxWindowWidth = 261;

    explicit TaskListWidget(std::optional<bool> compact = std::nullopt, QWidget *parent = nullptr);
    ~TaskListWidget() override;

    // The form of the last build, and whether it showed anything.
    bool isCompactForm() const { return m_compactForm; }
    bool showsNothing() const { return m_showsNothing; }
    ExpandableTile *tile() const { return m_tile; }
    // The rows of the form shown, in order.
    QList<TaskItemWidget *> rows() const;
    // The tile's leading icon: "error_outline", "spinner" or "history".
    QString leadingKind() const { return m_leadingKind; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void followWindow();
    void fitTileList();

    const std::optional<bool> m_compactField;
    bool m_compactForm = false;
    bool m_showsNothing = true;
    QString m_leadingKind;

    QWidget *m_column;          // the compact form
    QVBoxLayout *m_columnLayout;
    ExpandableTile *m_tile;     // the wide form
    QScrollArea *m_scroll;
    QWidget *m_tileRows;
    QVBoxLayout *m_tileLayout;
    QList<TaskItemWidget *> m_columnItems;
    QList<TaskItemWidget *> m_tileItems;
    QPointer<QWidget> m_window;
    WidgetRef m_ref;
};

} // namespace kelvo
