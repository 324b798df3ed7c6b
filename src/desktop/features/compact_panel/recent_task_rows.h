#pragma once

#include "desktop/binding/widget_ref.h"

#include <QWidget>

class QVBoxLayout;

namespace kelvo {

// The recent AI tasks as the compact panel lists them until the task list's compact form is
// plugged in (RouteScreens::taskList): one 35-pixel row per task of recentTasksProvider, with
// the patient's name and the task's status.
class RecentTaskRows : public QWidget
{
    Q_OBJECT

public:
    explicit RecentTaskRows(QWidget *parent = nullptr);

    int rowCount() const;

private:
    void build();

    QVBoxLayout *m_rows;
    WidgetRef m_ref;
};

} // namespace kelvo
