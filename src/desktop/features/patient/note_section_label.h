#pragma once

#include <QString>

namespace kelvo {

// The short label of a stored note-section key ("history" → "HPI"), as the patient's task
// history and the task details show it; a key we do not know is shown as it is.
QString formatDbString(const QString &key);

} // namespace kelvo
