/*
 * Seeds the database for the test physician: it writes a merged profile into users/{uid}, then one
 * merged document per sample patient under patients/{id} whose attachedProviders becomes an array
 * holding just that uid. Each document is read first so createdAt is written only when it is new,
 * while updatedAt is stamped on every run. The uid comes from localUid, and the result lists it
 * together with the patient ids in seeding order.
 */
#include "seed.h"

#include "identity_service.h"

#include "core/models/locations.h"

namespace kelvo::localcloud {

using firestore::Map;
using firestore::Value;

const QList<SamplePatient> &samplePatients()
{
    // Built once on the first call as a function-local static, so the returned reference stays
    // valid for the program's life; its order is the order seedPhysician writes and reports the
    // patients.
    static const QList<SamplePatient> patients{
        {QStringLiteral("seed-patient-1"), QStringLiteral("40021873"), QStringLiteral("Jordan"), QStringLiteral("Rivera"),
         QStringLiteral("1984-03-12"), QStringLiteral("555-0142"), QStringLiteral("Dr. Patel")},
        {QStringLiteral("seed-patient-2"), QStringLiteral("40035519"), QStringLiteral("Samantha"), QStringLiteral("Chen"),
         QStringLiteral("1962-11-30"), QStringLiteral("555-0178"), QStringLiteral("Dr. Alvarez")},
        {QStringLiteral("seed-patient-3"), QStringLiteral("40047206"), QStringLiteral("Daniel"), QStringLiteral("Okafor"),
         QStringLiteral("1991-07-04"), QStringLiteral("555-0193"), QStringLiteral("Dr. Nguyen")},
    };
    return patients;
}

// Both arguments are taken by value, so the coroutine frame owns them across every co_await below.
QCoro::Task<SeedResult> seedPhysician(firestore::Firestore database, TestPhysician physician)
{
    SeedResult result;
    result.uid = localUid(physician.subject);

    const auto userDoc = database.collection(QStringLiteral("users")).doc(result.uid);
    // Read before writing so createdAt is added only for a new document; seeding again keeps the
    // first creation time, because a merge leaves fields not named in the map untouched.
    const bool existed = (co_await userDoc.get()).exists();
    Map profile{
        {QStringLiteral("email"), physician.email},
        {QStringLiteral("firstName"), physician.givenName},
        {QStringLiteral("lastName"), physician.familyName},
        {QStringLiteral("isDeveloper"), false},
        {QStringLiteral("isApproved"), true},
        {QStringLiteral("debugMode"), false},
        {QStringLiteral("onBoardingCompleted"), true},
        {QStringLiteral("mobileOnboardingCompleted"), false},
        {QStringLiteral("location"), locationRegion(Locations::us)},
        {QStringLiteral("useCloudFunctions"), false},
        {QStringLiteral("useProcessTaskV2"), false},
        {QStringLiteral("updatedAt"), Value::serverTimestamp()},
    };
    if (!existed)
        profile.insert(QStringLiteral("createdAt"), Value::serverTimestamp());
    // A merge writes only the listed keys, so fields the map does not name survive, while every
    // listed one is reset to these values on each run.
    co_await userDoc.set(profile, firestore::SetOptions::merge());

    for (const SamplePatient &sample : samplePatients()) {
        const auto patientDoc = database.collection(QStringLiteral("patients")).doc(sample.id);
        Map patient{
            {QStringLiteral("mrn"), sample.mrn},
            {QStringLiteral("firstName"), sample.firstName},
            {QStringLiteral("lastName"), sample.lastName},
            {QStringLiteral("birthdate"), sample.birthdate},
            {QStringLiteral("phone"), sample.phone},
            {QStringLiteral("pcp"), sample.pcp},
            {QStringLiteral("completed"), false},
            {QStringLiteral("isUnidentified"), false},
            {QStringLiteral("deleted"), false},
            {QStringLiteral("attachedProviders"), firestore::Array{result.uid}},
            {QStringLiteral("updatedAt"), Value::serverTimestamp()},
        };
        // Same rule as for the profile: createdAt is set only on the first write of this id.
        if (!(co_await patientDoc.get()).exists())
            patient.insert(QStringLiteral("createdAt"), Value::serverTimestamp());
        co_await patientDoc.set(patient, firestore::SetOptions::merge());
        // Ids are appended in samplePatients() order, each only after its write has finished.
        result.patientIds.append(sample.id);
    }
    co_return result;
}

} // namespace kelvo::localcloud
