#pragma once

#include <QComboBox>

namespace kelvo {

// A drop-down drawn as an outlined field, its label (if any) set into the top of the outline.
// The options open as a list below it; the shown text is cut with an ellipsis. Each option's
// value is its item data (Qt::UserRole). A choice by the physician emits `chosen` with that
// value; setting the shown value from the screen's state emits nothing.
class OutlinedDropdown : public QComboBox
{
    Q_OBJECT

public:
    explicit OutlinedDropdown(const QString &label = QString(), QWidget *parent = nullptr);

    QString label() const { return m_label; }
    // The options as (label, value) pairs; the shown option is kept when it is still listed.
    void setOptions(const QList<std::pair<QString, QString>> &options);
    // Shows the option of `value`, or none when no option has it.
    void showValue(const QString &value);
    QString shownValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void chosen(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void restyle();
    int topInset() const;

    QString m_label;
};

} // namespace kelvo
