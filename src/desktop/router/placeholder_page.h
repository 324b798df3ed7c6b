#pragma once

#include <QString>
#include <QWidget>

namespace kelvo {

// A plain page that stands for a screen which is not built yet: the screen's name in the middle.
class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    explicit PlaceholderPage(const QString &screenName, QWidget *parent = nullptr);

    const QString &screenName() const { return m_screenName; }

private:
    QString m_screenName;
};

} // namespace kelvo
