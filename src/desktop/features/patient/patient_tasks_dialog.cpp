/*
 * Shows a patient's AI task history. PatientTasksList watches patientTasksProvider through its
 * WidgetRef, and each build shows one of three things: a spinner while the list loads, a message
 * (error or no tasks), or one block per task with dividers between them. Every build emits
 * contentChanged. showTasksDialog() puts the list in a fixed-width scroll area inside a modal
 * dialog and refits the dialog's height on each contentChanged. fmt() and valueText() turn a
 * task's time and its stored note updates into text.
 */
#include "desktop/features/patient/patient_tasks_dialog.h"

#include "core/providers/patient_tasks_provider.h"
#include "core/theme/theme_color.h"
#include "core/theme/theme_kind.h"
#include "desktop/features/patient/note_section_label.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kelvo {

namespace {

constexpr int kDialogContentWidth = 600;
constexpr int kLoadingHeight = 80;
constexpr int kDividerHeight = 24;

// Pads to two digits: 5 gives "05", 12 stays "12".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// A stored note update as plain text: a text as it is, a list as "[a, b]".
QString valueText(const firestore::Value &value)
{
    switch (value.type()) {
    case firestore::Value::Type::String:
        return value.toString();
    // Nested arrays recurse: ["a", ["b"]] gives "[a, [b]]".
    case firestore::Value::Type::Array: {
        QStringList items;
        for (const firestore::Value &item : value.toArray())
            items.append(valueText(item));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case firestore::Value::Type::Null:
        return QStringLiteral("null");
    case firestore::Value::Type::Boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case firestore::Value::Type::Integer:
        return QString::number(value.toInteger());
    case firestore::Value::Type::Double:
        return QString::number(value.toDouble());
    default:
        // Any other type shows its type name instead of its contents.
        return value.typeName();
    }
}

// Text lines wrap and can be selected unless told otherwise.
PlainLabel *textLine(const QString &text, QWidget *parent, int weight = 400, bool selectable = true)
{
    auto *label = new PlainLabel(text, parent);
    label->setTextStyle(14, weight);
    label->setWordWrap(true);
    if (selectable)
        label->setSelectable(true);
    return label;
}

PlainLabel *heading(const QString &text, QWidget *parent)
{
    // Headings are bold, underlined and not selectable.
    PlainLabel *label = textLine(text, parent, 700, false);
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    return label;
}

} // namespace

QString fmt(const QDateTime &dateTime)
{
    // Converts to local time first, so the date and time parts are local.
    const QDateTime local = dateTime.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // The year is not padded; month, day, hour and minute are padded to two digits, so March 5 at
    // 9:05 gives "…-03-05 09:05".
    return QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-') + twoDigits(date.day())
           + QLatin1Char(' ') + twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute());
}

PatientTasksList::PatientTasksList(QString patientId, QWidget *parent)
    : QWidget(parent)
    , m_patientId(std::move(patientId))
    , m_column(new QVBoxLayout(this))
    , m_loading(new QWidget(this))
    , m_message(new PlainLabel(this))
    , m_ref(this)
{
    setObjectName(QStringLiteral("patientTasksList"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Reserves a fixed height so the dialog does not collapse while loading.
    m_loading->setFixedHeight(kLoadingHeight);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new ProgressSpinner(m_loading), 0, Qt::AlignCenter);
    m_message->setObjectName(QStringLiteral("patientTasksMessage"));
    m_message->setTextStyle(14);
    m_message->setWordWrap(true);
    m_message->setSelectable(true);
    m_column->addWidget(m_loading);
    m_column->addWidget(m_message);
    // Blocks and dividers are later inserted before this trailing stretch.
    m_column->addStretch(1);
    // The message stays hidden until there is an error or no tasks.
    m_message->hide();
    ThemeFollower::attach(this, [this] {
        const ColorScheme &c = activeTheme().colors;
        // Recolors every label in the list, the task blocks' labels included.
        for (PlainLabel *label : findChildren<PlainLabel *>())
            setTextColor(label, c.onSurface);
        setStyleSheet(QStringLiteral("#patientTaskBlock { background: %1; border-radius: 12px; }")
                          .arg(styleSheetColor(c.surfaceContainerHighest)));
    });
    // The ref calls build() on each rebuild; showTasks() reads the provider there through
    // m_ref.watch.
    m_ref.setBuild([this] { build(); });
}

QString PatientTasksList::message() const
{
    // A hidden message reads as empty.
    return m_message->isHidden() ? QString() : m_message->text();
}

bool PatientTasksList::isLoading() const
{
    return !m_loading->isHidden();
}

QSize PatientTasksList::sizeHint() const
{
    // The width is fixed at the dialog's content width; only the height follows the layout.
    return QSize(kDialogContentWidth, QWidget::sizeHint().height());
}

void PatientTasksList::clear()
{
    // Blocks are tracked in m_blocks, while dividers are found by object name among direct
    // children.
    for (QWidget *block : std::as_const(m_blocks))
        delete block;
    m_blocks.clear();
    for (QWidget *divider : findChildren<QWidget *>(QStringLiteral("patientTaskDivider"), Qt::FindDirectChildrenOnly))
        delete divider;
    // Forgetting the shown tasks makes the next non-empty list rebuild even if it is equal.
    m_shownTasks.clear();
}

void PatientTasksList::build()
{
    showTasks();
    // Emitted on every build, even when nothing changed, so the dialog refits each time.
    emit contentChanged();
}

void PatientTasksList::showTasks()
{
    const AsyncValue<QList<AITask>> tasks = m_ref.watch(patientTasksProvider(m_patientId));
    // Both are hidden first; each branch below shows at most one of them.
    m_loading->setVisible(false);
    m_message->setVisible(false);
    // An error wins over any value the provider may still hold.
    if (tasks.hasError()) {
        clear();
        m_message->setText(QStringLiteral("Error loading tasks: ") + tasks.error().message);
        m_message->show();
        return;
    }
    const QList<AITask> *list = tasks.valueOrNull();
    // No value yet means loading.
    if (!list) {
        clear();
        m_loading->show();
        return;
    }
    if (list->isEmpty()) {
        clear();
        m_message->setText(QStringLiteral("No tasks for this patient."));
        m_message->show();
        return;
    }
    // An equal list keeps the existing blocks instead of rebuilding them.
    if (*list == m_shownTasks)
        return;
    clear();
    m_shownTasks = *list;
    for (const AITask &task : *list) {
        // A divider goes before every block but the first, so n tasks give n − 1 dividers.
        if (!m_blocks.isEmpty()) {
            auto *divider = new QWidget(this);
            divider->setObjectName(QStringLiteral("patientTaskDivider"));
            divider->setFixedHeight(kDividerHeight);
            auto *dividerLayout = new QVBoxLayout(divider);
            dividerLayout->setContentsMargins(0, 0, 0, 0);
            auto *rule = new QWidget(divider);
            rule->setProperty(themekind::property, themekind::divider);
            rule->setAttribute(Qt::WA_StyledBackground);
            rule->setFixedHeight(1);
            dividerLayout->addWidget(rule, 0, Qt::AlignVCenter);
            // count() − 1 is the trailing stretch's index, so each widget lands just before it.
            m_column->insertWidget(m_column->count() - 1, divider);
        }
        QWidget *block = blockOf(task);
        m_column->insertWidget(m_column->count() - 1, block);
        m_blocks.append(block);
    }
    // The new labels take the active colors right away.
    const ColorScheme &c = activeTheme().colors;
    for (PlainLabel *label : findChildren<PlainLabel *>())
        setTextColor(label, c.onSurface);
    // The size hint changed with the blocks, so the layout is told to recompute.
    updateGeometry();
}

QWidget *PatientTasksList::blockOf(const AITask &task)
{
    auto *block = new QWidget(this);
    block->setObjectName(QStringLiteral("patientTaskBlock"));
    block->setAttribute(Qt::WA_StyledBackground);
    // Maximum height keeps a block at its content height instead of stretching it.
    block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    // The bold first line: the task's local time, a bullet and the status name.
    column->addWidget(textLine(fmt(task.createdAt().toQDateTime()) + QStringLiteral("  •  ") + taskStatusName(task.status()),
                               block, 700, false));
    if (task.errorMessage())
        column->addWidget(textLine(QStringLiteral("Error: ") + *task.errorMessage(), block));
    // An absent or empty transcript adds no heading.
    if (task.transcript() && !task.transcript()->isEmpty()) {
        column->addWidget(heading(QStringLiteral("Transcript"), block));
        column->addWidget(textLine(*task.transcript(), block));
    }
    if (task.noteUpdates() && !task.noteUpdates()->isEmpty()) {
        column->addWidget(heading(QStringLiteral("Note Updates"), block));
        const firestore::Map &updates = *task.noteUpdates();
        // One row per update key: the short label stays unwrapped at the top, and the value wraps
        // in the remaining width.
        for (auto it = updates.cbegin(); it != updates.cend(); ++it) {
            auto *row = new QHBoxLayout;
            row->setSpacing(0);
            PlainLabel *key = textLine(formatDbString(it.key()) + QStringLiteral(": "), block, 700);
            key->setWordWrap(false);
            row->addWidget(key, 0, Qt::AlignTop);
            row->addWidget(textLine(valueText(it.value()), block), 1);
            column->addLayout(row);
        }
    }
    return block;
}

QDialog *showTasksDialog(QWidget *context, const Patient &patient)
{
    auto *dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("patientTasksDialog"));
    // The dialog deletes itself, with the list, when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Tasks"));
    dialog->setModal(true);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(16);
    auto *title = new PlainLabel(QStringLiteral("Tasks"), dialog);
    title->setTextStyle(22, 400);
    column->addWidget(title);
    auto *list = new PatientTasksList(patient.id(), dialog);
    auto *scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("patientTasksScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A resizable scroll widget makes the list follow the viewport's width.
    scroll->setWidget(list);
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // Adds the scroll bar's width so the list keeps its full content width when the bar shows.
    scroll->setFixedWidth(kDialogContentWidth + scroll->verticalScrollBar()->sizeHint().width());
    column->addWidget(scroll, 1);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), dialog);
    close->setObjectName(QStringLiteral("closeTasksButton"));
    close->setProperty(themekind::property, themekind::outlinedButton);
    actions->addWidget(close);
    column->addLayout(actions);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);

    // The list's own height, up to most of the screen; it scrolls beyond that.
    const QScreen *screen = context && context->screen() ? context->screen() : QGuiApplication::primaryScreen();
    // The cap is 4/5 of the available height, or 600 without a screen: 1000 px available gives
    // 800.
    const int limit = screen ? screen->availableGeometry().height() * 4 / 5 : 600;
    auto fit = [dialog, scroll, list, limit] {
        // The scroll area takes the list's height up to limit − 140; with limit 800 that is at
        // most 660, and beyond it the list scrolls.
        scroll->setFixedHeight(std::min(list->sizeHint().height(), limit - 140));
        dialog->adjustSize();
    };
    // Refits after each build; with the scroll area as context, the connection ends when it does.
    QObject::connect(list, &PatientTasksList::contentChanged, scroll, fit);
    fit();
    ThemeFollower::attach(dialog, [dialog, title] {
        const ColorScheme &c = activeTheme().colors;
        setTextColor(title, c.onSurface);
        dialog->setStyleSheet(QStringLiteral("#patientTasksDialog { background: %1; }").arg(styleSheetColor(c.surfaceContainerHigh)));
    });
    // open() shows the modal dialog and returns without waiting for it.
    dialog->open();
    return dialog;
}

} // namespace kelvo
