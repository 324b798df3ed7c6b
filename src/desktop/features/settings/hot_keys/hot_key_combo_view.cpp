/*
 * Lays out one HotKeyBadge per key, in key order, with a bold "+" label between consecutive keys.
 * It keeps the badges and pluses in two lists so that `shownTexts` can rebuild the visible
 * sequence.
 */
#include "desktop/features/settings/hot_keys/hot_key_combo_view.h"

#include "core/theme/theme_color.h"
#include "desktop/features/settings/hot_keys/hot_key_badge.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/plain_label.h"

#include <QHBoxLayout>

namespace kelvo {

HotKeyComboView::HotKeyComboView(const QStringList &keys, const HotKeySwatch &color, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // For n keys this creates n badges and n − 1 pluses, and plus i − 1 sits before badge i. An
    // empty key list leaves the view empty.
    for (int i = 0; i < keys.size(); ++i) {
        if (i > 0) {
            auto *plus = new PlainLabel(QStringLiteral("+"), this);
            plus->setTextStyle(11, 700);
            plus->setAlignment(Qt::AlignCenter);
            m_pluses.append(plus);
            row->addWidget(plus);
        }
        auto *badge = new HotKeyBadge(keys[i], color, this);
        m_badges.append(badge);
        row->addWidget(badge);
    }
    // A fixed size keeps the combo at its natural width at the end of a card's row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only the pluses need recolouring here, because the badges derive their colours at paint
    // time.
    ThemeFollower::attach(this, [this] {
        for (PlainLabel *plus : m_pluses)
            setTextColor(plus, withOpacity(activeTheme().colors.onSurface, 0.45));
    });
}

QStringList HotKeyComboView::shownTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_badges.size(); ++i) {
        // This relies on `m_pluses` holding exactly one entry fewer than `m_badges`.
        if (i > 0)
            texts << m_pluses[i - 1]->text();
        texts << m_badges[i]->label();
    }
    return texts;
}

} // namespace kelvo
