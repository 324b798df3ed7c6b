/*
 * Builds a themed page whose only content is the given screen name, centred and wrapped; the name
 * is also the widget's object name.
 */
#include "desktop/router/placeholder_page.h"

#include "core/theme/theme_kind.h"
#include "desktop/widgets/plain_label.h"

#include <QVBoxLayout>

namespace kelvo {

PlaceholderPage::PlaceholderPage(const QString &screenName, QWidget *parent)
    : QWidget(parent)
    , m_screenName(screenName)
{
    setObjectName(screenName);
    setProperty(themekind::property, themekind::screen);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    // This layout keeps its default margins, unlike the scaffold's.
    auto *layout = new QVBoxLayout(this);
    auto *name = new PlainLabel(screenName, this);
    name->setTextStyle(16, 500);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    layout->addWidget(name);
}

} // namespace kelvo
