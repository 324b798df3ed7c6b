#pragma once

#include "core/services/snackbar_host.h"
#include "desktop/binding/widget_ref.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace kelvo {

class PlainLabel;
class RouterView;
class ScaffoldMessengerKey;
class ThemeCrossFade;

namespace reporting {
class UserInteractionRecorder;
}

// The root of the routed application: the router's view, the snackbar messenger's host at the
// bottom of the window, and the theme of appThemeModeProvider (System follows
// platformBrightnessProvider, the desktop's palette). The first theme is applied at once; each
// change after it cross-fades over 200 ms. The physician's clicks are recorded as breadcrumbs of
// the error reports while it lives.
class RouterBuilder final : public QWidget, public SnackbarHost
{
    Q_OBJECT
public:
    explicit RouterBuilder(QWidget *parent = nullptr);
    ~RouterBuilder() override;

    RouterView *routerView() const { return m_view; }
    ThemeCrossFade *themeFade() const { return m_themeFade; }
    // The message on show, or empty.
    QString snackbarText() const;

    void showSnackbar(const QString &message) override;
    void hideSnackbar() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void placeSnackbar();
    void followDesktopTheme();

    RouterView *m_view;
    PlainLabel *m_snackbar;
    ThemeCrossFade *m_themeFade;
    bool m_themeBuilt = false;
    QPointer<QWindow> m_watchedWindow;
    std::unique_ptr<reporting::UserInteractionRecorder> m_interactions;
    std::shared_ptr<ScaffoldMessengerKey> m_installedKey;
    WidgetRef m_ref;
};

} // namespace kelvo
