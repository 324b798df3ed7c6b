/*
 * Builds a two-line row: a small, medium-weight label stacked over a larger value that is elided
 * on the right. The accessors read both texts back from the labels.
 */
#include "desktop/features/settings/dialog/info_row.h"

#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/plain_label.h"

#include <QVBoxLayout>

namespace kelvo {

InfoRow::InfoRow(const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent)
    , m_label(new PlainLabel(label, this))
    , m_value(new PlainLabel(value, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(2);
    m_label->setTextStyle(12, 500);
    m_value->setTextStyle(15);
    m_value->setElideMode(Qt::ElideRight);
    column->addWidget(m_label);
    column->addWidget(m_value);
    // Only the label takes a theme colour, and it is set again on each theme change; the value
    // keeps the colour PlainLabel gives it.
    ThemeFollower::attach(this, [this] { setTextColor(m_label, activeTheme().colors.secondary); });
}

QString InfoRow::label() const
{
    return m_label->text();
}

QString InfoRow::value() const
{
    return m_value->text();
}

} // namespace kelvo
