#pragma once

#include <QComboBox>
#include <QStringList>
#include <QWidget>

class QStandardItemModel;

namespace kelvo {

class OutlinedComboBox;
class PlainLabel;

// One key field of the hot-key view: its label over a dense outlined drop-down of the sixteen
// key options. The options taken by the other two keys are disabled and drawn grey. It shows
// the key's value when that is one of the options, else "F1". A choice by the physician emits
// `chosen` with the option's value; setState() (the watched keys) emits nothing.
class HotKeyDropdown : public QWidget
{
    Q_OBJECT

public:
    explicit HotKeyDropdown(const QString &label, QWidget *parent = nullptr);

    void setState(const QStringList &disabledValues, const QString &value);

    QString label() const;
    // The value of the option shown.
    QString shownValue() const;
    bool isOptionEnabled(const QString &value) const;
    QComboBox *box() const;

signals:
    void chosen(const QString &value);

private:
    PlainLabel *m_label;
    QStandardItemModel *m_model;
    OutlinedComboBox *m_box;
};

} // namespace kelvo
