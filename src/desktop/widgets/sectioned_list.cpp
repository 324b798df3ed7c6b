/*
 * Flattens sections into a list model, paints its header and item rows through a delegate, and
 * keeps the current section's header pinned over the top of a list view. The model, delegate and
 * view tell headers from items only by each row's IsHeaderRole, through isHeader, so they share no
 * other state. The view recomputes the pinned header from visual rects on every paint and on every
 * mouse press, release or double click. It draws the header over the rows already painted and
 * takes the mouse events that land on it. On a model reset it puts its vertical scroll value back.
 */
#include "desktop/widgets/sectioned_list.h"

#include "core/theme/theme_color.h"
#include "desktop/widgets/active_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace kelvo {

namespace {

// Header label size and padding, used alike by paintHeader and headerSizeHint.
constexpr int kHeaderPixels = 16;
constexpr int kHeaderPaddingX = 16;
constexpr int kHeaderPaddingY = 10;
// Item rows have a fixed height whatever their font; kItemPaddingX is left free on both sides of
// the text.
constexpr int kItemPixels = 14;
constexpr int kItemPaddingX = 16;
constexpr int kItemHeight = 48;

// Asks the role rather than the row's position, so this works for any model the view is given, not
// only SectionedListModel.
bool isHeader(const QModelIndex &index)
{
    return index.data(sectionedlist::IsHeaderRole).toBool();
}

} // namespace

SectionedListModel::SectionedListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void SectionedListModel::setSections(const QList<ListSection> &sections)
{
    // Each section adds a header row (item -1) and then one row per item. Sections A with two
    // items and B with none give four rows: {0,-1}, {0,0}, {0,1}, {1,-1}. A section without items
    // still gets its header.
    beginResetModel();
    m_sections = sections;
    m_rows.clear();
    for (int s = 0; s < m_sections.size(); ++s) {
        m_rows.append(Row{s, -1});
        for (int i = 0; i < m_sections[s].items.size(); ++i)
            m_rows.append(Row{s, i});
    }
    endResetModel();
}

int SectionedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SectionedListModel::data(const QModelIndex &index, int role) const
{
    // A valid index is never negative, so only the upper bound needs checking.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row row = m_rows[index.row()];
    const ListSection &section = m_sections[row.section];
    switch (role) {
    case Qt::DisplayRole:
        return row.item < 0 ? section.title : section.items[row.item].text;
    case sectionedlist::IsHeaderRole:
        return row.item < 0;
    case sectionedlist::ItemDataRole:
        return row.item < 0 ? QVariant() : section.items[row.item].data;
    case sectionedlist::SectionRole:
        return row.section;
    default:
        return {};
    }
}

Qt::ItemFlags SectionedListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headers stay enabled but are not selectable, so only item rows can be selected.
    if (isHeader(index))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void SectionedListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (isHeader(index))
        paintHeader(painter, option, index);
    else
        paintItem(painter, option, index);
}

QSize SectionedListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return isHeader(index) ? headerSizeHint(option, index) : itemSizeHint(option, index);
}

void SectionedListDelegate::paintHeader(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ColorScheme &c = activeTheme().colors;
    painter->save();
    painter->fillRect(option.rect, c.surfaceContainer);
    QFont font = option.font;
    font.setPixelSize(kHeaderPixels);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(c.onSurface);
    const QRect text = option.rect.adjusted(kHeaderPaddingX, 0, -kHeaderPaddingX, 0);
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    painter->restore();
}

QSize SectionedListDelegate::headerSizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    QFont font = option.font;
    font.setPixelSize(kHeaderPixels);
    font.setBold(true);
    // Full row width. The height is the bold label's line height plus kHeaderPaddingY above and
    // below: a 19-pixel line height gives 39.
    return QSize(option.rect.width(), QFontMetrics(font).height() + 2 * kHeaderPaddingY);
}

void SectionedListDelegate::paintItem(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const AppTheme &theme = activeTheme();
    const ColorScheme &c = theme.colors;
    painter->save();
    QColor content = c.onSurface;
    // A selected row gets the secondary container fill and its matching text colour. The hover
    // tint below is then made from that colour and laid over the fill rather than replacing it.
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(option.rect, c.secondaryContainer);
        content = c.onSecondaryContainer;
    }
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, withOpacity(content, theme.metrics.hoverStateOpacity));
    QFont font = option.font;
    font.setPixelSize(kItemPixels);
    painter->setFont(font);
    painter->setPen(content);
    const QRect text = option.rect.adjusted(kItemPaddingX, 0, -kItemPaddingX, 0);
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    painter->restore();
}

QSize SectionedListDelegate::itemSizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kItemHeight);
}

SectionedListView::SectionedListView(QWidget *parent)
    : QListView(parent)
{
    // Headers and items differ in height, so uniform sizes are off and each row's size hint is
    // asked. SinglePass lays out every row at once. Per-pixel scrolling lets the pinned header's
    // offset change a pixel at a time.
    setItemDelegate(new SectionedListDelegate(this));
    setUniformItemSizes(false);
    setLayoutMode(QListView::SinglePass);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Tracking the mouse without a pressed button gives the delegate the MouseOver state it tints
    // on.
    setMouseTracking(true);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // Clicks on header rows are dropped, so itemClicked only ever carries an item row.
        if (index.isValid() && !isHeader(index))
            emit itemClicked(index);
    });
}

void SectionedListView::setModel(QAbstractItemModel *model)
{
    // Cuts every connection from the previous model to this view, so its reset handlers no longer
    // touch m_scrollBeforeReset.
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QListView::setModel(model);
    if (!model)
        return;
    // A new list (the live patient list changes) keeps the place the physician scrolled to.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_scrollBeforeReset = verticalScrollBar()->value(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // Lays the new rows out at once, so the scroll bar's range already fits them when the
        // saved value is set back. Against a range left from before, setValue would clamp it.
        doItemsLayout();
        verticalScrollBar()->setValue(m_scrollBeforeReset);
        viewport()->update();
    });
}

SectionedListView::Pinned SectionedListView::pinned() const
{
    Pinned result;
    const QAbstractItemModel *model = this->model();
    if (!model || model->rowCount() == 0)
        return result;
    // The row under the top centre of the viewport is the one scrolling beneath the pinned header.
    const QModelIndex top = indexAt(QPoint(viewport()->width() / 2, 0));
    if (!top.isValid())
        return result;
    // Walks up to the nearest header at or above that row. Rows that come before any header leave
    // nothing pinned.
    int headerRow = top.row();
    while (headerRow >= 0 && !isHeader(model->index(headerRow, 0)))
        --headerRow;
    if (headerRow < 0)
        return result;
    result.header = model->index(headerRow, 0);
    result.height = visualRect(result.header).height();
    // The next header pushes this one up as it reaches it.
    for (int row = top.row() + 1; row < model->rowCount(); ++row) {
        const QModelIndex next = model->index(row, 0);
        const QRect rect = visualRect(next);
        // Only rows starting above the pinned header's bottom can push it; the first row at or
        // below that bottom ends the search.
        if (rect.top() >= result.height)
            break;
        if (isHeader(next)) {
            // With a 40-pixel header and the next header starting at y 25, the offset is -15. The
            // pinned header is drawn from -15 to 25 and ends where the next one begins.
            result.offset = std::min(0, rect.top() - result.height);
            break;
        }
    }
    return result;
}

QModelIndex SectionedListView::pinnedHeader() const
{
    return pinned().header;
}

int SectionedListView::pinnedOffset() const
{
    return pinned().offset;
}

void SectionedListView::paintEvent(QPaintEvent *event)
{
    // The rows are painted first; the pinned header is painted over them by the same delegate,
    // which picks paintHeader from the index.
    QListView::paintEvent(event);
    const Pinned header = pinned();
    if (!header.header.isValid())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(0, header.offset, viewport()->width(), header.height);
    // Selection, hover and focus are cleared so the pinned header never takes the look of whatever
    // row lies under it.
    option.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
    itemDelegate()->paint(&painter, option, header.header);
}

void SectionedListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // Scrolling moves the pixels already drawn, the pinned header with them: draw anew.
    viewport()->update();
}

bool SectionedListView::onPinnedHeader(const QPoint &viewportPos) const
{
    const Pinned header = pinned();
    // The pinned header covers y from offset to offset + height. With offset -15 and height 40, a
    // press at y 20 is taken here and one at y 30 reaches the rows.
    return header.header.isValid() && viewportPos.y() < header.offset + header.height;
}

void SectionedListView::mousePressEvent(QMouseEvent *event)
{
    // Presses, releases and double clicks on the pinned header are accepted and not passed on, so
    // the row hidden beneath it is neither selected nor clicked.
    if (onPinnedHeader(event->position().toPoint())) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void SectionedListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (onPinnedHeader(event->position().toPoint())) {
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void SectionedListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (onPinnedHeader(event->position().toPoint())) {
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

} // namespace kelvo
