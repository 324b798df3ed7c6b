#pragma once

#include <QApplication>

namespace kelvo {

// The process's application object. An exception that escapes an event handler or a paint would
// end the process inside Qt's event loop; here it goes to the UI-framework error hook instead.
class KelvoApplication final : public QApplication
{
    Q_OBJECT
public:
    KelvoApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace kelvo
