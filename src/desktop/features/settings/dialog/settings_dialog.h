#pragma once

#include "desktop/binding/widget_ref.h"
#include "desktop/features/settings/dialog/settings_tab.h"

#include <QDialog>
#include <QList>

class QScrollArea;

namespace kelvo {

class SettingsRail;

// The application's one settings window: a navigation rail of tabs (Profile, Settings, Note
// Prefs, About, Sign Out, and Developer for developer accounts) beside a scrolling content area.
// It is at most 700 × 500, frameless with rounded corners, and opens over the window of the
// widget it was opened from; a click on that window beside it closes it, as do Escape,
// "Cancel", "Sign Out" and the web-host link. It keeps only the selected tab: every setting
// is a state holder that its tabs watch and set.
//
// A tab's content is made when the tab is chosen and destroyed when another is chosen or the
// dialog goes (closed, or hidden by the window going compact); the dialog then deletes itself,
// and what a tab holds unsaved is saved as it goes.
//
// It has no default button: Return in a box that does not take it (a text row of the insertion
// sequence, which commits on it) goes no further, where a dialog would press the button last
// focused ("Add Enter", "View Tutorial", ...).
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 700;
    static constexpr int kMaxHeight = 500;
    static constexpr qreal kCornerRadius = 20.0;
    static constexpr int kContentMargin = 24;

    // `opener` gives the dialog its state scope and the window it belongs to.
    explicit SettingsDialog(QWidget *opener);
    ~SettingsDialog() override;

    QList<SettingsTab> tabs() const { return m_tabs; }
    int selectedIndex() const { return m_selected; }
    std::optional<SettingsTab> shownTab() const { return m_shownTab; }
    // The shown tab's content (a ProfileView, ApplicationSettingsView, NotePreferencesEditor,
    // AboutView, SignOutView or DeveloperView).
    QWidget *content() const { return m_content; }
    SettingsRail *rail() const { return m_rail; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // Chooses the rail entry at `index`, as a click on it does.
    void choose(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void showTab(SettingsTab tab);
    QWidget *makeContent(SettingsTab tab);

    SettingsRail *m_rail;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    QList<SettingsTab> m_tabs;
    int m_selected = 0;
    std::optional<SettingsTab> m_shownTab;
    WidgetRef m_ref;
};

// Opens the settings dialog over the window of `opener` (the user tile of the navigation
// column) and returns it; it deletes itself when it closes.
SettingsDialog *openSettingsDialog(QWidget *opener);

} // namespace kelvo
