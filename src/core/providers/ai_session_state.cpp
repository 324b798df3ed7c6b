/*
 * Changes which patient the AI session is on and prints each change, and for a document id starts
 * a touch of that patient that is not awaited and whose failure is only printed.
 */
#include "core/providers/ai_session_state.h"

#include "core/providers/ai_pipeline/ai_pipeline_ports.h"
#include "core/repositories/document_ids.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

namespace kelvo {

namespace {

// The patient's touch is not awaited; its failure is printed without the id.
QCoro::Task<> touchPatient(std::shared_ptr<AiPatientStore> patients, QString patientId)
{
    try {
        co_await patients->touchPatient(std::move(patientId));
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[AiTasks] failed to touch the selected patient: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

void AISelectedPatientId::setPatientId(const QString &patientId)
{
    // Only a real change is printed, but setting the same id again still sets the state and still
    // touches the patient.
    if (state() != patientId)
        consoleLog(patientId);
    setState(patientId);
    // Only a document id is touched; any other id is selected without a write.
    if (isDocumentId(patientId))
        runDetached(touchPatient(ref().read(aiPipelinePortsProvider).patients, patientId));
}

void AISelectedPatientId::clearPatientId()
{
    // Clearing when no patient is selected prints nothing.
    if (state())
        consoleLog(QStringLiteral("null"));
    setState(std::nullopt);
}

} // namespace kelvo
