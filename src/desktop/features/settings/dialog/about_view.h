#pragma once

#include "desktop/binding/widget_ref.h"
#include "platform/state/state.h"

#include <QWidget>

#include <chrono>

namespace kelvo {

class PlainLabel;
class WrapListTile;

// The running application's version, read anew each time the About tab is shown.
extern const FutureProvider<QString> aboutVersionProvider;

// The version the About tab shows when the version cannot be read or is empty.
inline constexpr char kFallbackVersion[] = "0.3.4";

// The settings dialog's About tab: Kelvo's card with the version and the owner's notice, and a
// row that opens the product's web host. A click on that row first closes the dialog
// (`closeRequested`); 200 ms later the host's start page opens in the browser when it can.
class AboutView : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kOpenDelay{200};

    explicit AboutView(QWidget *parent = nullptr);

    bool isReadingVersion() const;
    QString versionText() const;
    WrapListTile *webHostTile() const { return m_webHost; }

signals:
    void closeRequested();

private:
    void build();
    void openWebHost();

    QWidget *m_versionSpinner;
    PlainLabel *m_version;
    WrapListTile *m_webHost;
    WidgetRef m_ref;
};

} // namespace kelvo
