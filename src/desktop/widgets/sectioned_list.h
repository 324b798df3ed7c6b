#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace kelvo {

// A list in sections, each under a header that stays pinned at the top while its section
// scrolls under it; the next section's header pushes it away. Model / view, so that a list of
// a thousand patients lays out and scrolls without a widget per row.
//
// Any list model works: rows whose IsHeaderRole is true are headers, every other row belongs
// to the header above it. SectionedListModel is a ready one; SectionedListDelegate paints
// headers (override paintItem / itemSizeHint for the rows).
namespace sectionedlist {
inline constexpr int IsHeaderRole = Qt::UserRole + 0x500;
inline constexpr int ItemDataRole = Qt::UserRole + 0x501; // the row's item (SectionedListModel)
inline constexpr int SectionRole = Qt::UserRole + 0x502;  // the section's index (SectionedListModel)
} // namespace sectionedlist

struct ListItem
{
    QString text{};  // what the default delegate shows
    QVariant data{}; // the caller's item, for its delegate and its click handler
};

struct ListSection
{
    QString title{};
    QList<ListItem> items{};
};

// Sections flattened into rows: each section's header row, then its item rows. Header rows can
// be neither selected nor clicked as items.
class SectionedListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit SectionedListModel(QObject *parent = nullptr);

    // Replaces everything (a view keeps its scroll position).
    void setSections(const QList<ListSection> &sections);
    const QList<ListSection> &sections() const { return m_sections; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row
    {
        int section;
        int item; // -1 for the header
    };

    QList<ListSection> m_sections;
    QList<Row> m_rows;
};

// Paints section headers as full-width bars in the theme's surface-container colour with a
// bold 16-pixel label, and rows as one line of plain text, 48 pixels high, with the theme's
// hover and selection colours. Override paintItem / itemSizeHint for richer rows.
class SectionedListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const final;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const final;

protected:
    virtual void paintHeader(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    virtual QSize headerSizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    virtual void paintItem(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    virtual QSize itemSizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const;
};

class SectionedListView : public QListView
{
    Q_OBJECT

public:
    explicit SectionedListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

    // The header pinned at the top now (invalid when none), and how far the next one has
    // pushed it up (0, or a negative number of pixels).
    QModelIndex pinnedHeader() const;
    int pinnedOffset() const;

signals:
    // A click on a row that is not a header.
    void itemClicked(const QModelIndex &index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct Pinned
    {
        QModelIndex header;
        int offset = 0;
        int height = 0;
    };
    Pinned pinned() const;
    bool onPinnedHeader(const QPoint &viewportPos) const;

    int m_scrollBeforeReset = 0;
};

} // namespace kelvo
