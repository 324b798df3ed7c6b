#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace kelvo {

// One entry of a context menu: plain text (line breaks allowed) and what its gestures do.
// Tap and double tap close the menu first (unless `closesMenu` is false); a long press leaves
// it open.
struct ContextMenuEntry
{
    QString text{};
    std::function<void()> onTap{};
    std::function<void()> onDoubleTap{};
    std::function<void()> onLongPress{};
    bool closesMenu = true;
};

// A pop-up menu of entries at a point of the screen, closed by a click beside it or Escape.
// The menu deletes itself when closed.
//
//   ContextMenu::popup({{.text = "Click to mark complete\n" + name, .onTap = [=] { ... }}}, globalPos, 320, view);
class ContextMenu : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDefaultWidth = 320;

    static ContextMenu *popup(const QList<ContextMenuEntry> &entries, const QPoint &globalPos,
                              int width = kDefaultWidth, QWidget *parent = nullptr);

    // The entries' widgets, in order (tests).
    QList<QWidget *> entryWidgets() const { return m_entries; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ContextMenu(const QList<ContextMenuEntry> &entries, int width, QWidget *parent);

    QList<QWidget *> m_entries;
};

// Shows a context menu when its content is right-clicked (or the menu key is pressed), at the
// pointer. The entries are asked for at that moment, so they follow the current state.
class ContextMenuArea : public QWidget
{
    Q_OBJECT

public:
    using Entries = std::function<QList<ContextMenuEntry>()>;

    ContextMenuArea(QWidget *content, Entries entries, int menuWidth = ContextMenu::kDefaultWidth,
                    QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // The menu open now, or nullptr.
    ContextMenu *openMenu() const { return m_menu; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QWidget *m_content;
    Entries m_entries;
    int m_menuWidth;
    QPointer<ContextMenu> m_menu;
};

} // namespace kelvo
