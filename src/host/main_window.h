#pragma once

#include <QWidget>

namespace kelvo {

// The host's one window: transparent, so that the application paints all of it.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace kelvo
