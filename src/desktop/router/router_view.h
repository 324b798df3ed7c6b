#pragma once

#include "desktop/binding/widget_ref.h"
#include "desktop/router/router_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kelvo {

class GoRouter;
class Scope;

// Shows the router's current route: the widget the application shell hosts inside the root
// scope. It watches goRouterProvider (keeping the router for its life) and lays out the page of
// the current route, choosing the route's narrow page (the compact panel) while it is less
// than 600 wide and its wide page otherwise; the choice is made again at every resize.
//
// A page lives as long as its location: a new location (another patient) makes a new page,
// a new width class or query only new content on it. The patient route's page has a nested
// scope in which selectedPatientIdProvider is the route's patient id ("0" when absent).
class RouterView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWideMinimumWidth = 600;

    explicit RouterView(QWidget *parent = nullptr);
    ~RouterView() override;

    // Whether the narrow pages are shown.
    bool isNarrow() const { return m_narrow; }
    // The current page (the route's scope lives on it) and the route's content on it.
    QWidget *page() const { return m_page; }
    QWidget *content() const { return m_content; }
    // The patient page's nested scope, or null on the other routes.
    Scope *pageScope() const { return m_pageScope; }

    // Whether a route has a narrow page apart from its wide one.
    static bool hasNarrowPage(const QString &path);

    // What the resolver route gives its screen: the `taskId` parameter (empty when absent), and
    // fromMini, true exactly when the query parameter `fromMini` is "true".
    struct UnassignedTaskArguments
    {
        QString taskId;
        bool fromMini = false;
    };
    static UnassignedTaskArguments unassignedTaskArguments(const RouterState &state);

signals:
    // A new page or new content was laid out.
    void contentChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void showState(const RouterState &state);
    void layOutContent();

    std::shared_ptr<GoRouter> m_router;
    QMetaObject::Connection m_routerConnection;
    RouterState m_state;
    bool m_narrow = false;
    QString m_pageKey;
    QString m_contentKey;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_content;
    QPointer<Scope> m_pageScope;
    WidgetRef m_ref;
};

} // namespace kelvo
