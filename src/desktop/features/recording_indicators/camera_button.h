#pragma once

#include "desktop/binding/widget_ref.h"

#include <QAbstractButton>

namespace kelvo {

class IconView;
class ProgressSpinner;

// The patient view's camera button: a round icon button, always enabled, that shows a progress
// spinner while the AI pipeline is busy (`aiIsPendingProvider`) and a camera otherwise. A press
// is the Start key's press (`handlePositiveButtonPress`): a screenshot into the running session,
// or a new session. A failure of the press is printed and shown as a snack bar.
class CameraButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kSize = 40;

    explicit CameraButton(QWidget *parent = nullptr);

    bool showsSpinner() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void press();

    IconView *m_icon;
    ProgressSpinner *m_spinner;
    WidgetRef m_ref;
};

} // namespace kelvo
