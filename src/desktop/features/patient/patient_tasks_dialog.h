#pragma once

#include "core/models/ai_task.h"
#include "core/models/patient.h"
#include "desktop/binding/widget_ref.h"

#include <QDateTime>
#include <QWidget>

class QDialog;
class QVBoxLayout;

namespace kelvo {

class PlainLabel;

// A task's time as the patient's task history heads it: local time, "2026-03-05 09:05".
QString fmt(const QDateTime &dateTime);

// The patient's task history: the physician's tasks under one patient, newest first, live
// (patientTasksProvider), one block each with its time and status, its error, its transcript
// and its note updates.
class PatientTasksList : public QWidget
{
    Q_OBJECT

public:
    explicit PatientTasksList(QString patientId, QWidget *parent = nullptr);

    const QString &patientId() const { return m_patientId; }
    // The blocks shown, one per task (empty while loading, on an error or without tasks).
    QList<QWidget *> blocks() const { return m_blocks; }
    // The text shown in place of the list ("No tasks for this patient.", an error), or empty.
    QString message() const;
    bool isLoading() const;

    QSize sizeHint() const override;

signals:
    // The list shows something else now (its height may differ).
    void contentChanged();

private:
    void build();
    void showTasks();
    void clear();
    QWidget *blockOf(const AITask &task);

    QString m_patientId;
    QVBoxLayout *m_column;
    QWidget *m_loading;
    PlainLabel *m_message;
    QList<QWidget *> m_blocks;
    QList<AITask> m_shownTasks;
    WidgetRef m_ref;
};

// Opens the modal "Tasks" dialog of the patient over `context` and returns at once; the
// dialog deletes itself when closed.
QDialog *showTasksDialog(QWidget *context, const Patient &patient);

} // namespace kelvo
