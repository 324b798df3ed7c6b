#pragma once

#include "core/models/task_status.h"

#include <QColor>
#include <QString>

namespace kelvo {

// The fixed colours of the task rows (the Material swatches' 500 shades): they mean the same in
// both themes.
namespace taskcolors {
inline const QColor amber{0xFF, 0xC1, 0x07};
inline const QColor orange{0xFF, 0x98, 0x00};
inline const QColor green{0x4C, 0xAF, 0x50};
inline const QColor red{0xF4, 0x43, 0x36};
inline const QColor grey{0x9E, 0x9E, 0x9E};
inline const QColor blue{0x21, 0x96, 0xF3};
inline const QColor white{0xFF, 0xFF, 0xFF};
} // namespace taskcolors

// How a task row shows a status: its icon (none for `processing`, which shows a spinner), the
// icon's colour, and the row's fill and border (an invalid border: none).
struct TaskStatusStyle
{
    QString iconName;
    QColor iconColor;
    QColor background;
    QColor border;

    static TaskStatusStyle of(TaskStatus status);
};

} // namespace kelvo
