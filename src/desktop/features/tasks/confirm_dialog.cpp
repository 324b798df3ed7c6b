/*
 * Asks a modal question with two buttons, each of which ends the dialog through done() with its
 * own result code. ask connects finished to `onYes` for kYes alone, so Escape or closing the
 * window, which give QDialog::Rejected, never run it.
 */
#include "desktop/features/tasks/confirm_dialog.h"

#include "core/theme/theme_kind.h"
#include "desktop/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {
// kNo is 2, so it cannot be confused with Rejected (0); kYes shares its value with
// QDialog::Accepted.
constexpr int kYes = 1;
constexpr int kNo = 2;
} // namespace

ConfirmDialog::ConfirmDialog(const QString &title, const QString &text, const QString &noLabel, const QString &yesLabel,
                             QWidget *parent)
    : QDialog(parent)
    , m_title(title)
    , m_text(text)
    , m_no(new QPushButton(noLabel, this))
    , m_yes(new QPushButton(yesLabel, this))
{
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    setProperty(themekind::property, themekind::screen);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);
    auto *heading = new PlainLabel(title, this);
    heading->setTextStyle(22, 600);
    layout->addWidget(heading);
    auto *body = new PlainLabel(text, this);
    body->setTextStyle(14);
    body->setWordWrap(true);
    layout->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    m_no->setFlat(true);
    m_no->setCursor(Qt::PointingHandCursor);
    m_no->setStyleSheet(QStringLiteral("QPushButton { min-height: 40px; padding: 0px 16px; border: none; font-weight: 600; }"));
    m_yes->setProperty(themekind::property, themekind::filledButton);
    m_yes->setCursor(Qt::PointingHandCursor);
    // As the default button, yes is the one that Enter presses.
    m_yes->setDefault(true);
    buttons->addWidget(m_no);
    buttons->addWidget(m_yes);
    layout->addLayout(buttons);
    connect(m_no, &QPushButton::clicked, this, [this] { done(kNo); });
    connect(m_yes, &QPushButton::clicked, this, [this] { done(kYes); });
    setMinimumWidth(360);
    setMaximumWidth(560);
}

ConfirmDialog *ConfirmDialog::ask(QWidget *parent, const QString &title, const QString &text, const QString &noLabel,
                                  const QString &yesLabel, std::function<void()> onYes)
{
    // The dialog is parented to the asker's window rather than the asker, so the dialog does not
    // go with the asker when the asker is deleted.
    auto *dialog = new ConfirmDialog(title, text, noLabel, yesLabel, parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The QPointer turns null when `parent` is destroyed, and then a later yes does nothing.
    QPointer<QWidget> asker(parent);
    connect(dialog, &QDialog::finished, dialog, [asker, onYes = std::move(onYes)](int result) {
        if (result == kYes && asker)
            onYes();
    });
    // open() returns at once with the dialog window-modal, and the answer arrives only through
    // finished.
    dialog->open();
    return dialog;
}

} // namespace kelvo
