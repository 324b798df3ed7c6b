#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QPushButton;

namespace kelvo {

// A modal question with two answers: "no" (a text button) and "yes" (filled). Closing it any
// other way (Escape, the window's close) answers nothing.
class ConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    ConfirmDialog(const QString &title, const QString &text, const QString &noLabel, const QString &yesLabel,
                  QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString text() const { return m_text; }
    QPushButton *noButton() const { return m_no; }
    QPushButton *yesButton() const { return m_yes; }

    // Opens the question over `parent`'s window without waiting; `onYes` runs only when the
    // physician answers yes, and only while `parent` lives. The dialog deletes itself.
    static ConfirmDialog *ask(QWidget *parent, const QString &title, const QString &text, const QString &noLabel,
                              const QString &yesLabel, std::function<void()> onYes);

private:
    QString m_title;
    QString m_text;
    QPushButton *m_no;
    QPushButton *m_yes;
};

} // namespace kelvo
