#pragma once

#include "core/models/user_model.h"

namespace kelvo::test {

// The fields of a signed-in, approved and onboarded physician's profile, without preferences.
inline UserModelFields approvedPhysician()
{
    UserModelFields fields;
    fields.uid = QStringLiteral("physician-1");
    fields.email = QStringLiteral("doctor@example.invalid");
    fields.firstName = QStringLiteral("Ada");
    fields.lastName = QStringLiteral("Lovelace");
    fields.isApproved = true;
    fields.onBoardingCompleted = true;
    return fields;
}

} // namespace kelvo::test
