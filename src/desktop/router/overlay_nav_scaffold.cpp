/*
 * Frames a main-area page: the child fills a layout without margins, and a LoadingOverlay is
 * created over the scaffold in the theme's overlay colour. Widgets inside find that overlay by
 * walking up their parents, and its colour is refreshed whenever the palette changes.
 */
#include "desktop/router/overlay_nav_scaffold.h"

#include "core/theme/theme_kind.h"
#include "core/theme/theme_color.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/loading_overlay.h"

#include <QEvent>
#include <QVBoxLayout>

namespace kelvo {

OverlayNavScaffold::OverlayNavScaffold(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_body(child)
    , m_overlay(nullptr)
{
    setObjectName(QStringLiteral("overlayNavScaffold"));
    setProperty(themekind::property, themekind::screen);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
    // The overlay is created after the body is added; m_overlay stays null until this line, which
    // changeEvent checks.
    m_overlay = new LoadingOverlay(this, overlayColor());
}

OverlayNavScaffold *OverlayNavScaffold::of(const QWidget *widget)
{
    // The walk starts at the widget itself, so the scaffold asking for its own overlay finds it.
    for (const QWidget *current = widget; current; current = current->parentWidget()) {
        if (auto *scaffold = qobject_cast<OverlayNavScaffold *>(const_cast<QWidget *>(current)))
            return scaffold;
    }
    return nullptr;
}

LoadingOverlay *OverlayNavScaffold::overlayOf(const QWidget *widget)
{
    OverlayNavScaffold *scaffold = of(widget);
    return scaffold ? scaffold->overlay() : nullptr;
}

QColor OverlayNavScaffold::overlayColor()
{
    return withOpacity(activeTheme().colors.secondary, kOverlayOpacity);
}

void OverlayNavScaffold::changeEvent(QEvent *event)
{
    // A new theme arrives with the application's palette.
    if (event->type() == QEvent::PaletteChange && m_overlay)
        m_overlay->setColor(overlayColor());
    QWidget::changeEvent(event);
}

} // namespace kelvo
