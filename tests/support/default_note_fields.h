#pragma once

// What the stand-in record system's fields hold after Insert Note typed the default sequence:
// "..prelim" and a new line before the history, the ED course skipped.
#include "desktop/hot_keys/note_text.h"

#include <QMap>
#include <QString>

namespace kelvo::test {

inline QMap<QString, QString> defaultSequenceFields(const NoteSections &sections)
{
    return {
        {QStringLiteral("hpi"), QStringLiteral("..prelim\n") + sections.history},
        {QStringLiteral("ros"), sections.ros},
        {QStringLiteral("physicalExam"), sections.physicalExam},
        {QStringLiteral("procedures"), sections.procedures},
        {QStringLiteral("edCourse"), QString()},
        {QStringLiteral("reassessment"), sections.reassessments},
        {QStringLiteral("assessmentAndPlan"), sections.assessmentAndPlan},
    };
}

} // namespace kelvo::test
