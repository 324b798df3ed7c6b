#include "host/main_window.h"

namespace kelvo {

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Kelvo"));
    // A 32-bit visual: what the application leaves unpainted is see-through. The window stays an
    // ordinary managed window, so a compositor that draws window shadows draws its shadow.
    setAttribute(Qt::WA_TranslucentBackground);
    resize(800, 600);
}

} // namespace kelvo
