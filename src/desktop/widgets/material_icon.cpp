/*
 * Draws named icons as text in an icon font whose ligatures turn a whole name into one glyph.
 * glyphName settles which name the font can draw by trying outline variants and then the filled
 * base. Each painter here draws that resolved name in the font from font(). GlyphIconEngine paints
 * for QIcon and for the one-off pixmaps of pixmap(), and uses the theme's on-surface colour when
 * it is given none. IconView paints straight onto a widget with its own colour, role and rotation.
 * The font family and each ligature test are worked out once and kept for the life of the process.
 */
#include "desktop/widgets/material_icon.h"

#include "desktop/widgets/active_theme.h"
#include "core/theme/theme_color.h"

#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QTextLayout>

namespace kelvo::materialicon {

namespace {

constexpr char kFamily[] = "Material Icons";
// Debian's fonts-material-design-icons-iconfont.
constexpr char kFontFile[] = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// Resolved once, in a function-local static. An installed family of that name wins; otherwise the
// font file is loaded. If loading yields no family, it warns and still returns the family name, so
// callers always get a non-empty family.
QString family()
{
    static const QString loaded = [] {
        if (QFontDatabase::hasFamily(QString::fromLatin1(kFamily)))
            return QString::fromLatin1(kFamily);
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFile));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (families.isEmpty())
            qWarning("The Material icons font is missing: %s", kFontFile);
        return families.value(0, QString::fromLatin1(kFamily));
    }();
    return loaded;
}

// True when the font turns `name` into one glyph (its ligature).
bool fontHasLigature(const QString &name)
{
    // Caches every name tested, negative answers included, so each name is laid out at most once.
    static QHash<QString, bool> known;
    const auto found = known.constFind(name);
    if (found != known.constEnd())
        return *found;
    // Lays the name out as one line in the icon font. With NoFontMerging set in font(), a name
    // without a ligature comes out as several glyphs rather than one.
    QTextLayout layout(name, font(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns())
        glyphs += int(run.glyphIndexes().size());
    // A single-character name would be one glyph anyway, so it does not count: "ab" laid out as 1
    // glyph is a ligature, "a" is not, and neither is an empty name.
    const bool ligature = !name.isEmpty() && glyphs == 1 && name.size() > 1;
    known.insert(name, ligature);
    return ligature;
}

class GlyphIconEngine final : public QIconEngine
{
public:
    GlyphIconEngine(QString name, QColor color)
        : m_name(std::move(name))
        , m_color(std::move(color))
    {
    }

    // Draws in a centred square of the rect's shorter side, with the font sized to that side: a
    // 32x24 rect draws in a 24x24 square starting 4 pixels in. A disabled icon takes the theme's
    // disabled opacity on top of its colour.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color.isValid() ? m_color : activeTheme().colors.onSurface;
        if (mode == QIcon::Disabled)
            color = withOpacity(color, activeTheme().metrics.disabledContentOpacity);
        const int size = std::min(rect.width(), rect.height());
        painter->save();
        painter->setPen(color);
        painter->setFont(font(size));
        // glyphName returns an empty text for an unknown name, so nothing is drawn.
        painter->drawText(QRect(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size),
                          Qt::AlignCenter, glyphName(m_name));
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // The pixmap holds size times scale device pixels but carries that ratio, so paint works in
    // logical size: 24 at 2.0 gives a 48x48 pixmap painted as a 24x24 rect. It starts transparent
    // so only the glyph shows.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap result(size * scale);
        result.setDevicePixelRatio(scale);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return result;
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(m_name, m_color); }

private:
    QString m_name;
    QColor m_color;
};

} // namespace

QFont font(int pixelSize)
{
    QFont f(family());
    // Never below 1 pixel, so a zero or negative size still gives a usable font.
    f.setPixelSize(std::max(1, pixelSize));
    f.setStyleStrategy(QFont::NoFontMerging); // never letters of another font for a missing glyph
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString glyphName(const QString &name)
{
    // A name the font already knows is kept as it is, even one ending in an outline suffix.
    if (fontHasLigature(name))
        return name;
    // "_outlined" is tried before "_outline", and a name can end in only one of them. For
    // "medical_services_outlined" the base is "medical_services": the function returns
    // "medical_services_outline" if the font has it, else "medical_services", else nothing.
    for (const QLatin1StringView suffix : {QLatin1StringView("_outlined"), QLatin1StringView("_outline")}) {
        if (!name.endsWith(suffix))
            continue;
        const QString base = name.chopped(suffix.size());
        if (fontHasLigature(base + QLatin1StringView("_outline")))
            return base + QLatin1StringView("_outline");
        if (fontHasLigature(base))
            return base;
    }
    return QString();
}

bool exists(const QString &name)
{
    return !glyphName(name).isEmpty();
}

QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio)
{
    // Always the normal, off look; the disabled styling comes only through icon().
    GlyphIconEngine engine(name, color);
    return engine.scaledPixmap(QSize(size, size), QIcon::Normal, QIcon::Off, devicePixelRatio);
}

QIcon icon(const QString &name, const QColor &color)
{
    // The QIcon takes the engine and draws it at whatever size and mode it is asked for, so one
    // icon serves every size.
    return QIcon(new GlyphIconEngine(name, color));
}

} // namespace kelvo::materialicon

namespace kelvo {

IconView::IconView(const QString &name, int size, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_size(size)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Fixed both ways, so layouts keep it at sizeHint, the icon size square.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconView::setIconName(const QString &name)
{
    m_name = name;
    update();
}

void IconView::setIconSize(int size)
{
    m_size = size;
    updateGeometry();
    update();
}

void IconView::setColor(const QColor &color)
{
    m_color = color;
    // An explicit colour and a colour role exclude each other: setting one clears the other.
    m_role = nullptr;
    update();
}

void IconView::setColorRole(QColor ColorScheme::*role)
{
    m_role = role;
    m_color = QColor();
    update();
}

QColor IconView::color() const
{
    // A role is read from the active theme at each paint, so it follows theme changes. Otherwise
    // the set colour is used, else the palette's text colour.
    if (m_role)
        return activeTheme().colors.*m_role;
    return m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
}

void IconView::setRotation(double degrees)
{
    m_rotation = degrees;
    update();
}

QSize IconView::sizeHint() const
{
    return QSize(m_size, m_size);
}

void IconView::paintEvent(QPaintEvent *)
{
    const QString glyph = materialicon::glyphName(m_name);
    // An unknown name paints nothing, leaving the translucent background.
    if (glyph.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QColor color = this->color();
    if (!isEnabled())
        color = withOpacity(color, activeTheme().metrics.disabledContentOpacity);
    painter.setPen(color);
    painter.setFont(materialicon::font(m_size));
    // Rotates about the widget's middle: the origin moves there, turns and moves back, so a 180
    // degree turn flips the glyph in place.
    if (m_rotation != 0.0) {
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(m_rotation);
        painter.translate(-width() / 2.0, -height() / 2.0);
    }
    // The icon square is centred in the widget, which may be larger than m_size when a layout
    // stretches it.
    const QRect square(QPoint((width() - m_size) / 2, (height() - m_size) / 2), QSize(m_size, m_size));
    painter.drawText(square, Qt::AlignCenter, glyph);
}

} // namespace kelvo
