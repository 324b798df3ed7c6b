#pragma once

#include "core/models/patient.h"
#include "platform/async/stream.h"
#include "platform/state/scope.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <variant>

namespace kelvo {

// How long a hot key waits for the route's patient record before it gives up.
inline constexpr std::chrono::milliseconds patientRecordWait{10000};

// Why a hot key refuses the route's patient record. Each key prints its own line for each.
enum class PatientRefusal {
    // Nothing came within patientRecordWait.
    NotArrived,
    // The empty record of a missing document, an unreadable record or an unidentified placeholder.
    NotAPatient,
};

// The first record of `records` (the live record of `patientId`), when it is a real patient the
// keys may act on, or why it is refused. An error of the stream passes to the caller.
QCoro::Task<std::variant<Patient, PatientRefusal>> readRealPatient(Stream<Patient> records, QString patientId);

// The live record of `patientId` as the state of `scope` holds it (patientProvider, which the
// patient view watches): a record already there is delivered at once, without asking the
// server again; else the first one that arrives. An error the holder holds passes on as the
// stream's error. The holder is kept while the stream is listened to.
Stream<Patient> heldPatientRecord(Scope &scope, QString patientId);

} // namespace kelvo
