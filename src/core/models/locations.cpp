/*
 * Maps the Locations enum to its region text, its label and its text form, and reads a stored
 * value back. locationFromValue compares the value with locationRegion of each entry in
 * allLocations, so the region text is the stored form.
 */
#include "core/models/locations.h"

namespace kelvo {

const QList<Locations> &allLocations()
{
    // A function-local static, built once on the first call and returned by reference afterwards.
    static const QList<Locations> locations = {Locations::us, Locations::canada, Locations::eu, Locations::other};
    return locations;
}

QString locationRegion(Locations location)
{
    switch (location) {
    case Locations::us: return QStringLiteral("us");
    case Locations::canada: return QStringLiteral("northamerica-northeast1");
    case Locations::eu: return QStringLiteral("eu");
    case Locations::other: return QStringLiteral("global");
    }
    // Reached only for a value outside the four enumerators; it falls back to us, as reading does.
    return QStringLiteral("us");
}

QString locationLabel(Locations location)
{
    switch (location) {
    case Locations::us: return QStringLiteral("USA");
    case Locations::canada: return QStringLiteral("Canada");
    case Locations::eu: return QStringLiteral("Europe");
    case Locations::other: return QStringLiteral("Other");
    }
    return QStringLiteral("USA");
}

Locations locationFromValue(const firestore::Value &value)
{
    if (value.isString()) {
        for (Locations location : allLocations()) {
            // Matching is exact: "US", "USA" and "Europe" match no region text and read as us.
            if (locationRegion(location) == value.toString())
                return location;
        }
    }
    return Locations::us;
}

QString textForm(Locations location)
{
    switch (location) {
    case Locations::us: return QStringLiteral("Locations.us");
    case Locations::canada: return QStringLiteral("Locations.canada");
    case Locations::eu: return QStringLiteral("Locations.eu");
    case Locations::other: return QStringLiteral("Locations.other");
    }
    return QStringLiteral("Locations.us");
}

} // namespace kelvo
