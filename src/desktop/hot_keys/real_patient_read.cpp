#include "desktop/hot_keys/real_patient_read.h"

#include "core/providers/selected_patient_providers.h"

#include "platform/async/async_error.h"
#include "platform/async/clock.h"
#include "platform/async/one_shot_event.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace kelvo {

namespace {

// The record of that id itself (not the empty record of a missing document), readable, and no
// unidentified placeholder.
bool isRealPatient(const Patient &patient, const QString &patientId)
{
    return patient.id() == patientId && !patient.isUnidentified() && !(patient == Patient::unreadable(patientId));
}

// The first record of a stream, or none when none came within `bound`; an error of the stream
// passes to the caller.
QCoro::Task<std::optional<Patient>> firstRecord(Stream<Patient> records, std::chrono::milliseconds bound)
{
    auto arrived = std::make_shared<OneShotEvent>();
    auto record = std::make_shared<std::optional<Patient>>();
    auto failure = std::make_shared<std::optional<AsyncError>>();
    Subscription listening = records.listen(
        [arrived, record](const Patient &patient) {
            if (arrived->hasFired())
                return;
            *record = patient;
            arrived->fire();
        },
        [arrived, failure](const AsyncError &error) {
            if (arrived->hasFired())
                return;
            *failure = error;
            arrived->fire();
        });
    ClockTimer timeout = Clock::instance().startTimer(bound, [arrived] { arrived->fire(); });
    QCoro::Task<> waited = arrived->wait();
    co_await std::move(waited);
    listening.cancel();
    if (*failure)
        (*failure)->rethrow();
    co_return std::optional<Patient>(*record);
}

} // namespace

QCoro::Task<std::variant<Patient, PatientRefusal>> readRealPatient(Stream<Patient> records, QString patientId)
{
    QCoro::Task<std::optional<Patient>> read = firstRecord(std::move(records), patientRecordWait);
    const std::optional<Patient> record = co_await std::move(read);
    if (!record)
        co_return PatientRefusal::NotArrived;
    if (!isRealPatient(*record, patientId))
        co_return PatientRefusal::NotAPatient;
    co_return *record;
}

Stream<Patient> heldPatientRecord(Scope &scope, QString patientId)
{
    const QPointer<Scope> held(&scope);
    return Stream<Patient>([held, patientId](StreamSink<Patient> sink) -> std::function<void()> {
        if (!held)
            return {};
        auto listening = std::make_shared<Subscription>(held->listen(
            patientProvider(patientId),
            [sink](const AsyncValue<Patient> &record) {
                // Loading (also again after another physician signed in): wait for the next.
                if (record.hasError())
                    sink.addError(record.error());
                else if (record.status() == AsyncValue<Patient>::Status::Data)
                    sink.add(record.value());
            },
            true));
        return [listening] { listening->cancel(); };
    });
}

} // namespace kelvo
