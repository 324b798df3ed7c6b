/*
 * Wraps a QLineEdit and turns user edits into an immediate onChanged call plus a delayed onCommit
 * call. Each user edit restarts the single timer m_commit. Return or a focus loss cancels the
 * timer and commits at once. detach() cancels the timer and drops both callbacks. The destructor
 * calls detach(), so a timer still pending when the field goes away cannot reach onCommit.
 */
#include "desktop/features/settings/note_preferences/text_section_field.h"

#include "core/theme/theme_color.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>

namespace kelvo {

TextSectionField::TextSectionField(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_box(new QLineEdit(text, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_box);
    m_box->setObjectName(QStringLiteral("textSectionBox"));
    m_box->setPlaceholderText(QStringLiteral("Enter text or dot phrase (e.g. ..prelim)"));
    // A monospace font at 13 pixels.
    m_box->setFont(pixelFont(monospaceFont(m_box->font()), 13));
    m_box->setClearButtonEnabled(false);
    m_box->installEventFilter(this);
    ThemeFollower::attach(this, [this] {
        const ColorScheme &c = activeTheme().colors;
        m_box->setStyleSheet(
            QStringLiteral("#textSectionBox { border: 1px solid %1; border-radius: 6px; padding: 4px 8px;"
                           " background: %2; color: %3; }"
                           "#textSectionBox:focus { border: 2px solid %4; padding: 3px 7px; }")
                .arg(styleSheetColor(c.outline), styleSheetColor(c.surface), styleSheetColor(c.onSurface),
                     styleSheetColor(c.secondary)));
    });

    // textEdited is emitted only for user edits and not for setText(). So the owner's setText()
    // neither calls onChanged nor starts a commit.
    connect(m_box, &QLineEdit::textEdited, this, &TextSectionField::edited);
    connect(m_box, &QLineEdit::returnPressed, this, &TextSectionField::commitNow);
}

TextSectionField::~TextSectionField()
{
    m_box->removeEventFilter(this);
    detach();
}

void TextSectionField::setText(const QString &text)
{
    // While the box has the focus, the owner's text is ignored so that it cannot overwrite typing.
    // Equal text is skipped so the cursor does not move.
    if (text != m_box->text() && !m_box->hasFocus())
        m_box->setText(text);
}

QString TextSectionField::text() const
{
    return m_box->text();
}

void TextSectionField::detach()
{
    m_commit.cancel();
    onChanged = nullptr;
    onCommit = nullptr;
}

void TextSectionField::edited(const QString &text)
{
    if (onChanged)
        onChanged(text);
    // The callback looks up onCommit only when the timer fires. After detach() it does nothing.
    m_commit = Clock::instance().startTimer(kCommitDelay, [this] {
        if (onCommit)
            onCommit();
    });
}

void TextSectionField::commitNow()
{
    // The pending timed commit is cancelled first, so that the same edit is not committed again
    // 600 ms later.
    m_commit.cancel();
    if (onCommit)
        onCommit();
}

bool TextSectionField::eventFilter(QObject *watched, QEvent *event)
{
    // A focus loss commits even when nothing was typed, and the event is then passed on unchanged.
    if (watched == m_box && event->type() == QEvent::FocusOut)
        commitNow();
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvo
