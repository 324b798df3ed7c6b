/*
 * Provides factories for the settings pages' shared pieces: word-wrapped labels in three text
 * styles and a 1 px themed divider. Each is created under the given parent.
 */
#include "desktop/features/settings/dialog/view_parts.h"

#include "core/theme/theme_kind.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/plain_label.h"

namespace kelvo::settingsview {

PlainLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setTextStyle(22, 700);
    label->setWordWrap(true);
    return label;
}

PlainLabel *blockTitle(const QString &text, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setTextStyle(16, 700);
    label->setWordWrap(true);
    return label;
}

PlainLabel *blockText(const QString &text, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setTextStyle(13);
    label->setWordWrap(true);
    // Of the three labels, only blockText follows the theme's secondary colour. The follower is
    // attached to the label itself, so it goes when the label does.
    ThemeFollower::attach(label, [label] { setTextColor(label, activeTheme().colors.secondary); });
    return label;
}

QWidget *divider(QWidget *parent)
{
    auto *rule = new QWidget(parent);
    rule->setProperty(themekind::property, themekind::divider);
    rule->setFixedHeight(1);
    // A plain QWidget paints a style-sheet background only with this attribute, and the divider's
    // colour comes from its theme-kind property.
    rule->setAttribute(Qt::WA_StyledBackground);
    return rule;
}

} // namespace kelvo::settingsview
