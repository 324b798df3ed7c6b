/*
 * Works out how many days a patient has left before auto-deletion and paints each patient row from
 * that count. PatientTile::daysLeft turns the patient's last update time, or its creation time,
 * into days left, and autoDeleteText turns that count into an optional warning line.
 * PatientTileDelegate::paintItem looks up the row's patient through the patientOf callback, then
 * draws the name and, when there is a warning, an icon and coloured text below it. Both size hints
 * share one cached Heights value, measured again only when the option font changes, so every item
 * row has the same height whether or not its warning line shows.
 */
#include "desktop/features/navigation/patient_tile.h"

#include "core/theme/theme_color.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"

#include <QPainter>

namespace kelvo {

namespace {

constexpr int kPaddingX = 10;
constexpr int kPaddingY = 8;
constexpr int kLineGap = 2;
constexpr int kIconGap = 4;
// The first factor is widened to 64 bits before multiplying, because 86400 * 1000 * 1000 does not
// fit in a 32-bit int.
constexpr qint64 kMicrosPerDay = qint64(86400) * 1000 * 1000;

// Green and red of the auto-delete line, readable on both themes' surfaces.
QColor autoDeleteColor(bool completed, const AppTheme &theme)
{
    const bool dark = theme.brightness == Brightness::Dark;
    if (completed)
        return dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x2E, 0x7D, 0x32);
    return dark ? QColor(0xEF, 0x9A, 0x9A) : QColor(0xC6, 0x28, 0x28);
}

// Copies the row's font and changes only its pixel size, so the rest of the view's font carries
// over.
QFont titleFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(PatientTileDelegate::kTitlePixels);
    return font;
}

QFont autoDeleteFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(PatientTileDelegate::kAutoDeletePixels);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

int PatientTile::daysLeft(const Patient &patient, const LocalDateTime &now)
{
    // A patient that was never updated counts from its creation. With neither stamp, elapsed stays
    // 0 and the full allowance is returned.
    const std::optional<LocalDateTime> &since = patient.updatedAt() ? patient.updatedAt() : patient.createdAt();
    const qint64 elapsed = since ? now.microsecondsSinceEpoch() - since->microsecondsSinceEpoch() : 0;
    // Integer division cuts toward zero, as the whole days are counted.
    const qint64 wholeDays = elapsed / kMicrosPerDay;
    // Example: an open patient updated 3.5 days ago gives wholeDays 3 and left 7 - 3 = 4. A
    // completed one updated 30 hours ago gives 1 - 1 = 0. A stamp 1.5 days in the future gives
    // wholeDays -1 and left 8.
    const qint64 left = (patient.completed() ? kCompletedDays : kOpenDays) - wholeDays;
    // The clamp keeps the 64-bit difference within int range for stamps extremely far from now.
    return int(std::clamp<qint64>(left, -100000, 100000));
}

std::optional<QString> PatientTile::autoDeleteText(const Patient &patient, const LocalDateTime &now)
{
    const int left = daysLeft(patient, now);
    // With kWarnFromDays at 3, a count of 4 or more gives no line.
    if (left > kWarnFromDays)
        return std::nullopt;
    if (left == 1)
        return QStringLiteral("Auto-delete tomorrow");
    if (left >= 2)
        return QStringLiteral("Auto-delete in %1 days").arg(left);
    // A count of 0 and every negative (overdue) count end up here.
    return QStringLiteral("Auto-delete today");
}

PatientTileDelegate::PatientTileDelegate(std::function<const Patient *(const QString &id)> patientOf, QObject *parent)
    : SectionedListDelegate(parent)
    , m_patientOf(std::move(patientOf))
{
}

void PatientTileDelegate::paintItem(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The row's item data is the patient id. When the callback cannot resolve it, this method
    // paints nothing at all.
    const Patient *patient = m_patientOf(index.data(sectionedlist::ItemDataRole).toString());
    if (!patient)
        return;
    const AppTheme &theme = activeTheme();
    const ColorScheme &c = theme.colors;
    // save and restore bracket the font and pen changes, so the next row starts from the painter's
    // earlier state.
    painter->save();
    QColor content = c.onSurface;
    if (patient->id() == m_selectedId) {
        painter->fillRect(option.rect, c.secondaryContainer);
        content = c.onSecondaryContainer;
    }
    // The hover tint uses the row's content colour, so on the selected row it is drawn over the
    // selection fill with the matching foreground.
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, withOpacity(content, theme.metrics.hoverStateOpacity));

    const QRect inner = option.rect.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    const QFont title = titleFont(option.font);
    const QFontMetrics titleMetrics(title);
    // The count is taken against the current time at each paint, so a repaint can show a new text
    // without any change to the model.
    const std::optional<QString> autoDelete = PatientTile::autoDeleteText(*patient, LocalDateTime::now());
    const QFont small = autoDeleteFont(option.font);
    const QFontMetrics smallMetrics(small);
    const int lineHeight = std::max(smallMetrics.height(), kAutoDeleteIconSize);
    const int blockHeight = titleMetrics.height() + (autoDelete ? kLineGap + lineHeight : 0);
    // The block (the title alone, or title, gap and second line) is centred in the padded rect.
    // Because heightsFor always reserves room for the second line, a row without one shows its
    // name vertically centred.
    int y = inner.top() + (inner.height() - blockHeight) / 2;

    painter->setFont(title);
    painter->setPen(content);
    painter->drawText(QRect(inner.left(), y, inner.width(), titleMetrics.height()),
                      Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      titleMetrics.elidedText(patient->name(), Qt::ElideRight, inner.width()));
    y += titleMetrics.height() + kLineGap;

    if (autoDelete) {
        const QColor color = autoDeleteColor(patient->completed(), theme);
        // Rendering the icon at the device pixel ratio keeps it sharp on high-density screens;
        // without a paint device the ratio falls back to 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap icon = materialicon::pixmap(QStringLiteral("auto_delete"), kAutoDeleteIconSize, color, ratio);
        painter->drawPixmap(QRect(inner.left(), y + (lineHeight - kAutoDeleteIconSize) / 2, kAutoDeleteIconSize,
                                  kAutoDeleteIconSize),
                            icon);
        const int textLeft = inner.left() + kAutoDeleteIconSize + kIconGap;
        // Clamped at 0, so a row narrower than the icon gets an empty text rect instead of a
        // negative width.
        const int textWidth = std::max(0, inner.right() - textLeft);
        painter->setFont(small);
        painter->setPen(color);
        painter->drawText(QRect(textLeft, y, textWidth, lineHeight), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          smallMetrics.elidedText(*autoDelete, Qt::ElideRight, textWidth));
    }
    painter->restore();
}

const PatientTileDelegate::Heights &PatientTileDelegate::heightsFor(const QStyleOptionViewItem &option,
                                                                    const QModelIndex &index) const
{
    // m_heights is mutable so the const size hints can fill it. The header height is taken from
    // the base delegate for the first index that asks and is then reused for every header.
    if (!m_heights || m_heights->font != option.font) {
        // One height for every row, with room for the auto-delete line: rows keep their place
        // when the line comes and goes.
        const int lines = QFontMetrics(titleFont(option.font)).height() + kLineGap
                          + std::max(QFontMetrics(autoDeleteFont(option.font)).height(), kAutoDeleteIconSize);
        // Example: a 19 px title line and a 14 px second line give 19 + 2 + 14 + 16 = 51, so the
        // 56 px floor wins.
        m_heights = Heights{option.font, std::max(56, lines + 2 * kPaddingY),
                            SectionedListDelegate::headerSizeHint(option, index).height()};
    }
    return *m_heights;
}

QSize PatientTileDelegate::itemSizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QSize(option.rect.width(), heightsFor(option, index).item);
}

QSize PatientTileDelegate::headerSizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QSize(option.rect.width(), heightsFor(option, index).header);
}

} // namespace kelvo
