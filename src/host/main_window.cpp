#include "host/main_window.h"

namespace kelvo {

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Kelvo"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(800, 600);
}

} // namespace kelvo
