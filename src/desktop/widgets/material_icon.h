#pragma once

#include "core/theme/color_scheme.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace kelvo {

// Material icons by name ("person", "error_outline", "medical_services_outlined"), drawn from
// the Material icons font by ligature. The font has the filled style only: a name ending in
// "_outlined" or "_outline" takes the glyph "<name>_outline" where the font has one, else the
// filled glyph. A name the font does not know draws nothing.
namespace materialicon {

// The glyph name the font draws for `name`, or an empty text when it has none.
QString glyphName(const QString &name);
bool exists(const QString &name);

// The icon font at a pixel size.
QFont font(int pixelSize);

// The icon in `color`, `size` logical pixels square, for a device pixel ratio.
QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio = 1.0);

// A QIcon for buttons and menus, drawn at whatever size asked; the disabled look uses the
// colour at 38 % opacity. An invalid colour follows the theme's on-surface colour.
QIcon icon(const QString &name, const QColor &color = QColor());

} // namespace materialicon

// A widget that shows one Material icon, `size` pixels square. Without a colour of its own it
// uses the palette's text colour, so it follows the theme.
class IconView : public QWidget
{
    Q_OBJECT

public:
    explicit IconView(const QString &name = QString(), int size = 24, QWidget *parent = nullptr);

    void setIconName(const QString &name);
    QString iconName() const { return m_name; }
    void setIconSize(int size);
    int iconSize() const { return m_size; }
    void setColor(const QColor &color);
    // A colour of the active theme's scheme, e.g. &ColorScheme::primary (follows theme changes).
    void setColorRole(QColor ColorScheme::*role);
    // The colour it paints with now.
    QColor color() const;
    // Turns the icon clockwise about its middle (an expand arrow that flips).
    void setRotation(double degrees);
    double rotation() const { return m_rotation; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_size;
    QColor m_color;
    QColor ColorScheme::*m_role = nullptr;
    double m_rotation = 0.0;
};

} // namespace kelvo
