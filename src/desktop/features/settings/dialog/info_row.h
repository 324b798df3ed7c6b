#pragma once

#include <QWidget>

namespace kelvo {

class PlainLabel;

// A label over its value, the value on one line and cut with an ellipsis (the profile's rows).
class InfoRow : public QWidget
{
    Q_OBJECT

public:
    InfoRow(const QString &label, const QString &value, QWidget *parent = nullptr);

    QString label() const;
    QString value() const;

private:
    PlainLabel *m_label;
    PlainLabel *m_value;
};

} // namespace kelvo
