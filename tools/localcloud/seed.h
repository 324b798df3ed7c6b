#pragma once

#include "local_cloud_config.h"

#include "platform/firebase/firestore/firestore.h"

#include <QStringList>

#include <QCoro/QCoroTask>

namespace kelvo::localcloud {

struct SeedResult
{
    QString uid;
    QStringList patientIds;
};

// Makes the test physician an approved, onboarded user (users/{uid} with every field a profile
// needs; the physician's own preferences are kept) and attaches the sample patients to them
// (fixed ids, each with a medical record number). Seeding again restores the same state.
QCoro::Task<SeedResult> seedPhysician(firestore::Firestore database, TestPhysician physician);

// The sample patients' document ids and medical record numbers, in seeding order.
struct SamplePatient
{
    QString id;
    QString mrn;
    QString firstName;
    QString lastName;
    QString birthdate;
    QString phone;
    QString pcp;
};
const QList<SamplePatient> &samplePatients();

} // namespace kelvo::localcloud
