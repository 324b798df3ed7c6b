/*
 * Shortens text by UTF-16 code units without splitting a character.
 */
#include "core/models/truncate_utf16.h"

namespace kelvo {

QString truncateUtf16(const QString &text, qsizetype maxUnits)
{
    if (maxUnits <= 0)
        return QString();
    if (text.size() <= maxUnits)
        return text;
    qsizetype cut = maxUnits;
    // With maxUnits 3 and a surrogate pair at units 3 and 4, cut drops to 2.
    if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut);
}

} // namespace kelvo
