/*
 * Wraps three patient cloud-function calls that all take the same path: validate the ids, call the
 * named function with a prepared payload in a region, then remove one patient id from the shared
 * cache. Each public method only assembles arguments and returns the task from callThenDrop. That
 * task holds its own copies of the service and cache pointers, so it can outlive this object. If
 * the call throws, the cache removal is skipped.
 */
#include "core/repositories/patient_function_calls.h"

#include "core/repositories/document_ids.h"
#include "core/services/cloud_function_requests.h"
#include "core/services/firebase_callable_service.h"

namespace kelvo {

namespace {

// Runs the checks (so that a refused id fails the task, not its caller), calls the function,
// then drops `dropped` from the cache. Everything is held by value: the object that started the
// call may be gone before it ends.
QCoro::Task<> callThenDrop(std::function<void()> checks, std::shared_ptr<FirebaseCallableService> functions,
                           std::shared_ptr<PatientCache> cache, QString name, QVariantMap data, QString region, QString dropped)
{
    // A throw here ends the task before any request is sent, so nothing reaches the service and
    // the cache keeps its entry.
    checks();
    QCoro::Task<QVariantMap> call = functions->call(name, data, region);
    // If the call fails, the exception leaves the task at this await and the removal below never
    // runs.
    co_await std::move(call);
    cache->remove(dropped);
}

} // namespace

PatientFunctionCalls::PatientFunctionCalls(std::shared_ptr<FirebaseCallableService> functions, std::shared_ptr<PatientCache> cache)
    : m_functions(std::move(functions))
    , m_cache(std::move(cache))
{
}

QCoro::Task<> PatientFunctionCalls::discardUnidentifiedPatient(QString id, std::optional<QString> location) const
{
    // The cancel path uses the same resolveUnassignedTask function as assignment; the payload from
    // cancelUnassignedTaskData picks the action. With no location given, the service's default
    // region is used.
    return callThenDrop([id] { requireWritablePatientId(id); }, m_functions, m_cache, cloud_functions::resolveUnassignedTask,
                        cloud_functions::cancelUnassignedTaskData(id), location.value_or(FirebaseCallableService::defaultRegion), id);
}

QCoro::Task<> PatientFunctionCalls::deletePatient(QString id, QString region) const
{
    return callThenDrop([id] { requireWritablePatientId(id); }, m_functions, m_cache, cloud_functions::deletePatient,
                        cloud_functions::deletePatientData(id), region, id);
}

QCoro::Task<> PatientFunctionCalls::assignUnassignedTaskToPatient(QString region, QString targetPatientId, QString taskId,
                                                                  QString unidentifiedPatientId) const
{
    // The ids are checked in this order, and the first refusal stops the task. Only the
    // unidentified patient is dropped from the cache; the target patient's cached entry stays as
    // it was.
    return callThenDrop(
        [unidentifiedPatientId, targetPatientId, taskId] {
            requireWritablePatientId(unidentifiedPatientId);
            requireWritablePatientId(targetPatientId);
            requireDocumentId(taskId, "task");
        },
        m_functions, m_cache, cloud_functions::resolveUnassignedTask,
        cloud_functions::assignUnassignedTaskData(unidentifiedPatientId, taskId, targetPatientId), region, unidentifiedPatientId);
}

} // namespace kelvo
