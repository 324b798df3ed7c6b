#pragma once

#include "core/services/snackbar_host.h"
#include "desktop/binding/widget_ref.h"

#include <QWidget>

#include <memory>

namespace kelvo {

class PlainLabel;
class RouterView;
class ScaffoldMessengerKey;

namespace reporting {
class UserInteractionRecorder;
}

// The root of the routed application: the router's view, the snackbar messenger's host at the
// bottom of the window, and the theme of appThemeModeProvider (System follows the desktop's
// palette). The physician's clicks are recorded as breadcrumbs of the error reports while it lives.
class RouterBuilder final : public QWidget, public SnackbarHost
{
    Q_OBJECT
public:
    explicit RouterBuilder(QWidget *parent = nullptr);
    ~RouterBuilder() override;

    RouterView *routerView() const { return m_view; }
    // The message on show, or empty.
    QString snackbarText() const;

    void showSnackbar(const QString &message) override;
    void hideSnackbar() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void placeSnackbar();

    RouterView *m_view;
    PlainLabel *m_snackbar;
    std::unique_ptr<reporting::UserInteractionRecorder> m_interactions;
    std::shared_ptr<ScaffoldMessengerKey> m_installedKey;
    WidgetRef m_ref;
};

} // namespace kelvo
