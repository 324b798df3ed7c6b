/*
 * Maps the six stored note-section keys to their short labels with a chain of comparisons. Any
 * other key is returned unchanged.
 */
#include "desktop/features/patient/note_section_label.h"

namespace kelvo {

QString formatDbString(const QString &key)
{
    if (key == QLatin1String("assessmentAndPlan"))
        return QStringLiteral("A & P");
    if (key == QLatin1String("history"))
        return QStringLiteral("HPI");
    if (key == QLatin1String("ros"))
        return QStringLiteral("ROS");
    if (key == QLatin1String("physicalExam"))
        return QStringLiteral("PE");
    if (key == QLatin1String("procedures"))
        return QStringLiteral("Procedures");
    if (key == QLatin1String("reassessments"))
        return QStringLiteral("Reassessments");
    return key;
}

} // namespace kelvo
