/*
 * Applies a text style to a font; lineHeight is not applied here.
 */
#include "core/theme/theme_metrics.h"

namespace kelvo {

QFont TextStyle::font(QFont base) const
{
    base.setPixelSize(pixelSize);
    base.setWeight(static_cast<QFont::Weight>(weight));
    base.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return base;
}

} // namespace kelvo
