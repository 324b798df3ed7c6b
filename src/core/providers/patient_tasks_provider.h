#pragma once

#include "core/models/ai_task.h"
#include "platform/state/state.h"

#include <QList>
#include <QString>

namespace kelvo {

// The signed-in physician's tasks under one patient, newest first, live. Nothing (no query)
// while signed out; listened to anew when the physician changes.
Stream<QList<AITask>> patientTasks(Ref &ref, const QString &patientId);

// One live task list per patient id, kept while observed (the patient's Tasks dialog).
inline const auto patientTasksProvider = Family<StreamProvider<QList<AITask>>, QString>::autoDispose(patientTasks);

} // namespace kelvo
