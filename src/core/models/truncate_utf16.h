#pragma once

#include <QString>

namespace kelvo {

// The first `maxUnits` UTF-16 code units of `text`, one fewer when the cut would separate a
// surrogate pair, so that a shortened text never ends in half a character. A text that fits
// is returned unchanged; a negative limit gives the empty text.
QString truncateUtf16(const QString &text, qsizetype maxUnits);

} // namespace kelvo
