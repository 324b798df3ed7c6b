/*
 * Keeps a text box in step with a stored preference using two remembered strings: m_stored, the
 * last text given by setValue(), and m_base, the stored text the box is in step with. setValue()
 * compares each incoming text with both strings and with the box's text to decide whether to
 * replace what is shown. A focus loss, caught by the event filter on the box, and
 * saveUnsavedAndDetach() both call m_save with the typed text and m_base as editedFrom. After
 * saveUnsavedAndDetach() m_save is null, so later focus losses save nothing.
 */
#include "desktop/features/settings/note_preferences/preference_text_field.h"

#include "core/theme/theme_color.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/growing_text_box.h"
#include "desktop/widgets/plain_label.h"
#include "platform/log/console_log.h"

#include <QEvent>
#include <QTextBlock>
#include <QVBoxLayout>


namespace kelvo {

namespace {
constexpr int kMaximumLines = 5;
constexpr int kInnerMargin = 9; // between the outline and the text
// kBorder is the stylesheet border width (filled in as %5). It is also counted twice in
// extraHeight, once for the top edge and once for the bottom, plus 2 pixels.
constexpr int kBorder = 1;
} // namespace

PreferenceTextField::PreferenceTextField(const QString &label, Save save, QWidget *parent)
    : QWidget(parent)
    , m_label(new PlainLabel(label, this))
    , m_box(new GrowingTextBox({.documentMargin = kInnerMargin, .maximumLines = kMaximumLines, .extraHeight = 2 * kBorder + 2}, this))
    , m_save(std::move(save))
{
    m_box->setObjectName(QStringLiteral("preferenceBox"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_label->setTextStyle(14, 700);
    column->addWidget(m_label);
    column->addWidget(m_box);
    m_box->setPlaceholderText(QStringLiteral("Enter instructions for ") + label + QStringLiteral("..."));
    // The filter catches the box's FocusOut. The destructor removes it again.
    m_box->installEventFilter(this);

    ThemeFollower::attach(this, [this] {
        const ColorScheme &c = activeTheme().colors;
        setTextColor(m_label, c.onSurface);
        m_box->setStyleSheet(
            QStringLiteral("#preferenceBox { border: %5px solid %1; border-radius: 8px; background: %2; color: %3; }"
                           "#preferenceBox:focus { border-color: %4; }")
                .arg(styleSheetColor(c.outline), styleSheetColor(c.surface), styleSheetColor(c.onSurface),
                     styleSheetColor(c.primary))
                .arg(kBorder));
        QPalette palette = m_box->palette();
        palette.setColor(QPalette::PlaceholderText, withOpacity(c.onSurfaceVariant, 0.8));
        m_box->setPalette(palette);
    });
}

PreferenceTextField::~PreferenceTextField()
{
    m_box->removeEventFilter(this);
}

QPlainTextEdit *PreferenceTextField::box() const
{
    return m_box;
}

QString PreferenceTextField::label() const
{
    return m_label->text();
}

QString PreferenceTextField::text() const
{
    return m_box->toPlainText();
}

void PreferenceTextField::setValue(const QString &stored, bool textStoredElsewhere)
{
    // The first value becomes both stored and base and is shown as it is.
    if (!m_hasValue) {
        m_hasValue = true;
        m_stored = stored;
        m_base = stored;
        replaceText(stored);
        return;
    }
    const QString typed = text();
    if (stored == m_stored) {
        // Unchanged: another field's save came back, which replaces nothing. Only a box whose
        // saved text landed at another position shows its own position's note again.
        if (m_keepsTypedText && textStoredElsewhere && typed == m_base && typed != stored) {
            m_base = stored;
            replaceText(stored);
        }
        return;
    }
    m_stored = stored;
    // The stored text now matches the box or its base, for example the echo of this box's save.
    // Only the base is updated, so the typing goes on undisturbed.
    if (stored == typed || stored == m_base) {
        m_base = stored; // in step already, or the echo of this box's own save
        return;
    }
    if (m_keepsTypedText && typed != m_base)
        return; // the physician's unsaved text stays; its save finds the note it edited
    // Otherwise the new stored text replaces what the box shows, and any typing is lost.
    m_base = stored;
    replaceText(stored);
}

void PreferenceTextField::replaceText(const QString &text)
{
    // Setting equal text would still reset the cursor and selection, so this case is skipped.
    if (text == m_box->toPlainText())
        return;
    m_box->setPlainText(text); // also clears the selection
}

void PreferenceTextField::focusLost()
{
    consoleLog(QStringLiteral("focus lost"));
    const QString typed = text();
    // The text is unchanged from the stored one, so there is nothing to save. The base is just
    // brought back in step with the stored text.
    if (typed == m_stored) {
        m_base = m_stored;
        return;
    }
    if (!m_save)
        return;
    consoleLog(QStringLiteral("saving"));
    const QString editedFrom = m_base;
    // The base becomes the typed text before the save runs. When the stored text echoes back,
    // setValue() finds stored == m_base and leaves the box alone.
    m_base = typed;
    m_save(typed, editedFrom);
}

void PreferenceTextField::saveUnsavedAndDetach()
{
    const QString typed = text();
    // Unsaved: it differs from the stored text and from what this box last saved.
    if (m_save && m_hasValue && typed != m_stored && typed != m_base) {
        consoleLog(QStringLiteral("saving"));
        m_save(typed, m_base);
    }
    m_save = nullptr;
}

bool PreferenceTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && event->type() == QEvent::FocusOut)
        focusLost();
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvo
