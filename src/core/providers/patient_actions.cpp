/*
 * Runs each patient action through perform(), which gets a lambda that reads the needed holders
 * and starts a coroutine helper. The helpers take repositories by shared_ptr and ids and maps by
 * value, so their state lasts beyond the action's call. A failed delete is logged and shown, then
 * rethrown so perform() still sees the error. A section save waits for the storage write before it
 * notifies the AI pipeline.
 */
#include "core/providers/patient_actions.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/note_preferences.h"
#include "core/providers/snackbar_provider.h"
#include "core/providers/storage_repository_provider.h"
#include "platform/firebase/functions/functions_exception.h"
#include "platform/log/console_log.h"

namespace kelvo {

namespace {

// Only FunctionsException is caught here; other exceptions pass up with no log line and no
// message.
QCoro::Task<> deleteReported(std::shared_ptr<FirebaseStorageRepository> repository, std::shared_ptr<SnackbarMessenger> snackbar,
                             QString patientId, QString region)
{
    try {
        QCoro::Task<> call = repository->deletePatient(patientId, region);
        co_await std::move(call);
    } catch (const functions::FunctionsException &error) {
        consoleLog(QStringLiteral("error in delete patient: ") + QString::fromUtf8(error.what()));
        snackbar->setMessage(QStringLiteral("Failed to delete patient"));
        throw;
    }
}

// A failed write throws before onSectionSaved, so the pipeline is told only about writes that
// completed.
QCoro::Task<> saveThenTell(std::shared_ptr<FirebaseStorageRepository> repository, std::shared_ptr<AIRepository> pipeline,
                           QString patientId, firestore::Map fields)
{
    QCoro::Task<firestore::DocumentReference> write = repository->updatePatient(patientId, fields);
    co_await std::move(write);
    QCoro::Task<> saved = pipeline->onSectionSaved();
    co_await std::move(saved);
}

QCoro::Task<> setCompleted(std::shared_ptr<FirebaseStorageRepository> repository, QString patientId, bool completed)
{
    // One helper serves both directions; the flag picks which repository call builds the task.
    QCoro::Task<> write = completed ? repository->completePatient(patientId) : repository->uncompletePatient(patientId);
    co_await std::move(write);
}

} // namespace

QCoro::Task<> PatientActions::completePatient(QString patientId)
{
    return perform([this, patientId] { return setCompleted(ref().read(storageRepositoryProvider), patientId, true); });
}

QCoro::Task<> PatientActions::uncompletePatient(QString patientId)
{
    return perform([this, patientId] { return setCompleted(ref().read(storageRepositoryProvider), patientId, false); });
}

QCoro::Task<> PatientActions::deletePatient(QString patientId)
{
    return perform([this, patientId] {
        // The region comes from the location holder as it stands when the lambda runs.
        const QString region = locationRegion(ref().read(locationProvider));
        return deleteReported(ref().read(storageRepositoryProvider), ref().read(snackbarMessageProvider), patientId, region);
    });
}

QCoro::Task<> PatientActions::saveSection(QString patientId, firestore::Map fields)
{
    return perform([this, patientId, fields] {
        return saveThenTell(ref().read(storageRepositoryProvider), ref().read(aiRepositoryProvider), patientId, fields);
    });
}

} // namespace kelvo
