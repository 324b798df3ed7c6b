#pragma once

#include <QWidget>

namespace kelvo {

class PlainLabel;

// The pane beside the navigation column when no patient is open: a 56-pixel bar across the
// top and, centred below it, the hint to pick a patient from the list.
class SelectAPatientView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kBarHeight = 56;
    static inline const QString kHint =
        QStringLiteral("Please add or select a patient from the list on the left to view details.");

    explicit SelectAPatientView(QWidget *parent = nullptr);

    PlainLabel *hint() const { return m_hint; }

private:
    void restyle();

    QWidget *m_bar;
    PlainLabel *m_hint;
};

} // namespace kelvo
