#pragma once

#include "platform/firebase/firestore/value.h"

#include <QList>
#include <QString>

namespace kelvo {

// The physician's practice jurisdiction; it also chooses the region in which the cloud
// functions run. Stored in the user's document as its region text.
enum class Locations {
    us,
    canada,
    eu,
    other,
};

// Every value, in menu order.
const QList<Locations> &allLocations();

// The stored text and cloud-function region: "us", "northamerica-northeast1", "eu", "global".
QString locationRegion(Locations location);

// The shown text: "USA", "Canada", "Europe", "Other".
QString locationLabel(Locations location);

// Reading never fails: a value equal to one region text gives that location; anything else
// (absent, null, another text, a label, a number) reads as `us`.
Locations locationFromValue(const firestore::Value &value);

// The text form: "Locations." and the name.
QString textForm(Locations location);

} // namespace kelvo
