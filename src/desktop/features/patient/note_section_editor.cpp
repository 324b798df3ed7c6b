/*
 * A note section's editor: a title label over a growing, borderless text box whose typed text is
 * written back through the Save callback when the box loses the focus. The owner drives it from
 * two sides. setStored() hands in the stored value at each build, and saveFinished() reports how a
 * write went. m_pending, m_storedAtSave and m_failed follow one save at a time, so that a stored
 * value arriving mid-save neither wipes the typed text nor leaves a finished save hanging. No save
 * can start before the first setStored(), and none after saveTypedAndDetach().
 */
#include "desktop/features/patient/note_section_editor.h"

#include "core/theme/theme_color.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/growing_text_box.h"
#include "desktop/widgets/plain_label.h"

#include <QEvent>
#include <QFocusEvent>
#include <QVBoxLayout>


namespace kelvo {

namespace {
constexpr int kTitlePixels = 16;
} // namespace

NoteSectionEditor::NoteSectionEditor(NoteSectionField field, Save save, QWidget *parent)
    : QWidget(parent)
    , m_field(std::move(field))
    , m_save(std::move(save))
    , m_title(new PlainLabel(m_field.title, this))
    , m_box(new GrowingTextBox({.documentMargin = 4, .maximumLines = 0, .extraHeight = 4}, this))
{
    // The field key names the widget, so "history" gives "historySection".
    setObjectName(m_field.field + QStringLiteral("Section"));
    m_box->setObjectName(QStringLiteral("noteSectionBox"));
    m_box->setFrameShape(QFrame::NoFrame);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_title->setTextStyle(kTitlePixels, 500);
    m_title->setSelectable(true);
    m_title->setContentsMargins(4, 0, 0, 0); // in line with the box's text
    column->addWidget(m_title);
    column->addWidget(m_box);
    // Only focus-out events from the box matter here; the destructor removes this filter again.
    m_box->installEventFilter(this);
    // contentsChanged also fires for setPlainText() from replaceText(), so m_replacing keeps
    // stored values from counting as typing.
    connect(m_box->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_replacing)
            m_typed = true;
    });

    ThemeFollower::attach(this, [this] {
        const ColorScheme &c = activeTheme().colors;
        setTextColor(m_title, c.onSurface);
        m_box->setStyleSheet(QStringLiteral("#noteSectionBox { border: none; background: transparent; color: %1; }")
                                 .arg(styleSheetColor(c.onSurface)));
    });
}

NoteSectionEditor::~NoteSectionEditor()
{
    // The box is a child and is only deleted after this body, so its focus events must stop
    // reaching this object first.
    m_box->removeEventFilter(this);
}

QString NoteSectionEditor::text() const
{
    return m_box->toPlainText();
}

QPlainTextEdit *NoteSectionEditor::box() const
{
    return m_box;
}

void NoteSectionEditor::setStored(const std::optional<QString> &stored)
{
    // The first value always counts as changed, even when it equals the default empty optional.
    const bool changed = !m_hasStored || stored != m_stored;
    m_hasStored = true;
    m_stored = stored;
    const QString shown = stored.value_or(QString());
    if (m_pending) {
        // Example: stored "a", the physician saves "ab", so m_storedAtSave is "a". Then "ab"
        // arrives and equals the box (echo), so the save ends. Or "c" arrives instead: it changed
        // and is not "a", so a later write supersedes the save, unless that save failed. A failed
        // save ends only when the stored value equals the box.
        if (shown == text() || (!m_failed && changed && stored != m_storedAtSave)) {
            // The save's echo, or a later write that supersedes the save.
            m_pending.reset();
            m_storedAtSave.reset();
            m_failed = false;
        } else {
            return; // typed text whose save is on its way or failed stays
        }
    }
    // A focused box keeps its text; the stored value was still recorded above and is used on the
    // next build.
    if (m_box->hasFocus())
        return; // the physician is typing here; leaving the box saves the text
    replaceText(shown);
}

void NoteSectionEditor::replaceText(const QString &shown)
{
    // Cleared even when the text already matches, since the box now agrees with a stored value.
    m_typed = false;
    if (shown == m_box->toPlainText())
        return;
    // Set only around setPlainText so the contentsChanged handler can ignore this change.
    m_replacing = true;
    m_box->setPlainText(shown);
    m_replacing = false;
}

bool NoteSectionEditor::needsSave(const QString &typed) const
{
    // An absent stored value never matches, so any text, the empty one included, is saved against
    // it. A failed save of the same text is retried, while a save still on its way is not
    // duplicated.
    if (m_stored && typed == *m_stored)
        return false;
    return !(m_pending && !m_failed && typed == *m_pending);
}

void NoteSectionEditor::startSave(const QString &typed)
{
    m_pending = typed;
    // Snapshot the stored value so setStored() and saveFinished() can tell a later write from the
    // state the save started on.
    m_storedAtSave = m_stored;
    m_failed = false;
    m_save(this, typed);
}

void NoteSectionEditor::focusLost()
{
    // Detached (no Save), not yet given a stored value, or the focus came straight back: nothing
    // to save.
    if (!m_save || !m_hasStored || m_box->hasFocus())
        return;
    const QString typed = text();
    // The physician undid their edit. Dropping the pending save lets the box take stored values
    // again.
    if (m_pending && m_stored && typed == *m_stored) {
        m_pending.reset(); // typed back to the stored text
        m_failed = false;
    }
    if (needsSave(typed))
        startSave(typed);
}

void NoteSectionEditor::saveFinished(const QString &text, bool saved)
{
    // Results are matched by text: an answer for an older text is ignored, because m_pending now
    // holds a newer one.
    if (!m_pending || *m_pending != text)
        return; // a later save replaced it
    if (!saved) {
        // m_pending stays, so setStored() keeps the text and the next focus loss or detach retries
        // it.
        m_failed = true;
        return;
    }
    // On success with m_stored still at its snapshot, the save stays pending until setStored()
    // brings the echo.
    if (m_stored != m_storedAtSave) {
        // The echo came before the write's answer.
        m_pending.reset();
        m_storedAtSave.reset();
    }
}

void NoteSectionEditor::saveTypedAndDetach()
{
    const QString typed = text();
    // Text that only came from a stored value is not written back; typed text, or text whose save
    // failed, is.
    if (m_save && m_hasStored && (m_typed || m_failed) && needsSave(typed))
        startSave(typed);
    // With m_save cleared, focusLost() returns early, so the section saves nothing more.
    m_save = nullptr;
}

bool NoteSectionEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && event->type() == QEvent::FocusOut) {
        // A context menu takes the focus only for a moment: the physician is still editing.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            focusLost();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvo
