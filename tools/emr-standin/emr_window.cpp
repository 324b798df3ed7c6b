/*
 * Builds a record system's ED note screen: an app bar, a patient banner, a navigation column and
 * seven note editors in two columns. Each editor reports through the FieldReporter in two ways:
 * textChanged sends its whole text, and the event filter sends every key press that is not a bare
 * modifier, both tagged with the field's key. Application-wide focus changes go to focusChanged,
 * which sends one "ready" report the first time an editor has the keyboard in the active window
 * and a "focus" report after that. A 200 ms timer keeps raising and activating the window until
 * "ready" has gone out, then stops. fieldKey maps a widget back to its key by searching m_editors,
 * so focus or keys outside the editors produce no report.
 */
#include "emr_window.h"

#include "field_reporter.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The label is parented, so it is deleted along with its parent; plain text makes a name with < or
// & show exactly as given.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // patient values are never markup
    label->setText(text);
    return label;
}

// A bare modifier press is not reported, but the key pressed with it carries the modifiers, so
// Ctrl+V still shows up as "Ctrl+V".
bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

} // namespace

// The static list is built once. Its order is the Tab order, the order of the names in the "ready"
// report, and the layout order: the first four fields go in the left column.
const QList<EmrWindow::Field> &EmrWindow::fields()
{
    static const QList<Field> all{
        {QStringLiteral("hpi"), QStringLiteral("History of Present Illness")},
        {QStringLiteral("ros"), QStringLiteral("Review of Systems")},
        {QStringLiteral("physicalExam"), QStringLiteral("Physical Exam")},
        {QStringLiteral("procedures"), QStringLiteral("Procedures")},
        {QStringLiteral("edCourse"), QStringLiteral("ED Course")},
        {QStringLiteral("reassessment"), QStringLiteral("Reassessment")},
        {QStringLiteral("assessmentAndPlan"), QStringLiteral("Assessment and Plan")},
    };
    return all;
}

EmrWindow::EmrWindow(const QString &patientName, const QString &mrn, FieldReporter *reporter, QWidget *parent)
    : QWidget(parent)
    , m_reporter(reporter)
{
    setWindowTitle(QStringLiteral("ED Provider Note - ") + patientName);
    setObjectName(QStringLiteral("emr"));
    // The selectors match the object names set below; QLabel.fieldLabel matches the "class"
    // property given to each field heading.
    setStyleSheet(QStringLiteral(
        "#emr { background: #f4f6f9; }"
        "#appBar { background: #1d3557; }"
        "#appBar QLabel { color: #ffffff; font-size: 14px; }"
        "#banner { background: #ffffff; border-bottom: 2px solid #c9d3e0; }"
        "#patientName { color: #0b1f33; font-size: 34px; font-weight: bold; }"
        "#patientMrn { color: #0b1f33; font-size: 30px; font-weight: bold; }"
        "#bannerDetail { color: #4a5a6c; font-size: 15px; }"
        "#navigation { background: #e6ebf1; border-right: 1px solid #c9d3e0; }"
        "#navigation QLabel { color: #33475b; font-size: 15px; padding: 8px 16px; }"
        "#navigation QLabel#current { background: #ffffff; color: #1d3557; font-weight: bold;"
        "  border-left: 4px solid #2a6fdb; }"
        "#noteTitle { color: #1d3557; font-size: 20px; font-weight: bold; }"
        "#noteStatus { color: #4a5a6c; font-size: 13px; }"
        "QLabel.fieldLabel { color: #1d3557; font-size: 14px; font-weight: bold; }"
        "QPlainTextEdit { background: #ffffff; color: #111111; font-size: 14px;"
        "  border: 1px solid #b7c3d1; border-radius: 3px; padding: 4px; }"
        "QPlainTextEdit:focus { border: 2px solid #2a6fdb; background: #fbfdff; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *appBar = new QFrame(this);
    appBar->setObjectName(QStringLiteral("appBar"));
    auto *appBarLayout = new QHBoxLayout(appBar);
    appBarLayout->setContentsMargins(16, 6, 16, 6);
    appBarLayout->addWidget(plainLabel(QStringLiteral("Riverside General Hospital  |  Emergency Department"), appBar));
    appBarLayout->addStretch();
    appBarLayout->addWidget(plainLabel(QStringLiteral("Provider: ED Attending"), appBar));
    layout->addWidget(appBar);

    layout->addWidget(buildBanner(patientName, mrn));

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildNavigation());
    // Stretch 1 gives the note all the width left beside the navigation column, which is fixed at
    // 180 px.
    body->addWidget(buildNote(), 1);
    layout->addLayout(body, 1);

    // Focus changes anywhere in the application arrive here; only the widget that gains focus is
    // passed on.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });
    // A busy window manager may let the first activation pass: ask again until the note has
    // the keyboard.
    m_activation.setInterval(200);
    connect(&m_activation, &QTimer::timeout, this, &EmrWindow::reportReadyOrActivate);
    m_activation.start();
}

// If the window is active and an editor already has focus, focusChanged is called directly to send
// "ready". This covers focus that was set while the window was inactive, which focusChanged
// ignored. Once "ready" has been sent the timer stops; until then each tick raises and activates
// the window again.
void EmrWindow::reportReadyOrActivate()
{
    if (!m_readyReported && isActiveWindow() && !fieldKey(QApplication::focusWidget()).isEmpty()) {
        focusChanged(QApplication::focusWidget());
    }
    if (m_readyReported) {
        m_activation.stop();
        return;
    }
    raise();
    activateWindow();
}

QWidget *EmrWindow::buildBanner(const QString &patientName, const QString &mrn)
{
    auto *banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("banner"));
    auto *layout = new QHBoxLayout(banner);
    layout->setContentsMargins(24, 14, 24, 14);
    layout->setSpacing(48);

    auto *name = plainLabel(patientName, banner);
    name->setObjectName(QStringLiteral("patientName"));
    layout->addWidget(name);
    auto *number = plainLabel(QStringLiteral("MRN ") + mrn, banner);
    number->setObjectName(QStringLiteral("patientMrn"));
    layout->addWidget(number);
    layout->addStretch();
    // This detail text is the same for every patient.
    auto *detail = plainLabel(QStringLiteral("Encounter: ED Visit\nLocation: ED Bed 12"), banner);
    detail->setObjectName(QStringLiteral("bannerDetail"));
    layout->addWidget(detail);
    return banner;
}

QWidget *EmrWindow::buildNavigation()
{
    auto *navigation = new QFrame(this);
    navigation->setObjectName(QStringLiteral("navigation"));
    navigation->setFixedWidth(180);
    auto *layout = new QVBoxLayout(navigation);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(2);
    const QStringList items{QStringLiteral("Summary"), QStringLiteral("Notes"), QStringLiteral("Orders"),
                            QStringLiteral("Results"), QStringLiteral("Medications"), QStringLiteral("Disposition")};
    for (const QString &item : items) {
        QLabel *label = plainLabel(item, navigation);
        // Only "Notes" gets the object name "current", which picks up the highlighted style.
        if (item == QLatin1String("Notes"))
            label->setObjectName(QStringLiteral("current"));
        layout->addWidget(label);
    }
    layout->addStretch();
    return navigation;
}

QWidget *EmrWindow::buildNote()
{
    auto *note = new QWidget(this);
    auto *layout = new QVBoxLayout(note);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *title = plainLabel(QStringLiteral("ED Provider Note"), note);
    title->setObjectName(QStringLiteral("noteTitle"));
    header->addWidget(title);
    header->addStretch();
    auto *status = plainLabel(QStringLiteral("Status: In progress - not signed"), note);
    status->setObjectName(QStringLiteral("noteStatus"));
    header->addWidget(status);
    layout->addLayout(header);

    // Two columns: the first four fields on the left, the rest on the right; Tab follows the
    // field order, not the columns' layout.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(4);
    const QList<Field> &all = fields();
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Fields 0 to 3 go to column 0 at rows 0, 2, 4 and 6; fields 4 to 6 go to column 1 at rows
        // 0, 2 and 4. Each heading takes the even row and its editor the row below.
        const int column = i < 4 ? 0 : 1;
        const int row = int(i < 4 ? i : i - 4) * 2;
        QLabel *label = plainLabel(all[i].label, note);
        // The style sheet's QLabel.fieldLabel selector matches this dynamic property.
        label->setProperty("class", QStringLiteral("fieldLabel"));
        auto *editor = new QPlainTextEdit(note);
        // The object name is the field key, and fieldKey reads it back from here.
        editor->setObjectName(all[i].key);
        // Tab moves focus to the next editor instead of inserting a tab character.
        editor->setTabChangesFocus(true);
        editor->setMinimumHeight(64);
        // The filter sees every key before the editor does.
        editor->installEventFilter(this);
        const QString key = all[i].key;
        // The key is captured by value, so each editor reports its own field, with its full text
        // after every change.
        connect(editor, &QPlainTextEdit::textChanged, this, [this, editor, key] {
            m_reporter->report({{QStringLiteral("type"), QStringLiteral("text")},
                                {QStringLiteral("field"), key},
                                {QStringLiteral("text"), editor->toPlainText()}});
        });
        grid->addWidget(label, row, column);
        // The last field of the shorter column takes the rest of its height.
        const int rowSpan = (i == all.size() - 1) ? 3 : 1;
        grid->addWidget(editor, row + 1, column, rowSpan, 1);
        // Every editor row stretches by the same amount, so the editors share the spare height.
        grid->setRowStretch(row + 1, 1);
        m_editors.append(editor);
    }
    // Tab order follows the list, so Tab from procedures, at the bottom of the left column, goes
    // to edCourse at the top of the right.
    for (qsizetype i = 1; i < m_editors.size(); ++i)
        setTabOrder(m_editors[i - 1], m_editors[i]);
    layout->addLayout(grid, 1);
    // The first field gets focus now, but "ready" is sent only once the window is also active.
    m_editors.first()->setFocus();
    return note;
}

// A linear search over the editors; null or any widget that is not an editor gives an empty key.
QString EmrWindow::fieldKey(const QObject *object) const
{
    for (const QPlainTextEdit *editor : m_editors) {
        if (editor == object)
            return editor->objectName();
    }
    return {};
}

// Each key press on an editor is reported in portable text form, such as "Ctrl+V". The event is
// then passed on through the base class, which does not consume it, so the editor still types the
// key.
bool EmrWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!isModifierKey(key->key()) && !fieldKey(watched).isEmpty()) {
            m_reporter->report({{QStringLiteral("type"), QStringLiteral("key")},
                                {QStringLiteral("field"), fieldKey(watched)},
                                {QStringLiteral("key"), QKeySequence(key->keyCombination()).toString(QKeySequence::PortableText)}});
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Focus outside the editors, or while the window is inactive, is ignored. The first accepted call
// sends "ready" with every field key and the current field; every later call sends "focus".
void EmrWindow::focusChanged(QWidget *now)
{
    const QString key = fieldKey(now);
    if (key.isEmpty() || !isActiveWindow())
        return;
    if (!m_readyReported) {
        // The first field has the keyboard: keys typed from now on reach the note.
        m_readyReported = true;
        QJsonArray names;
        for (const Field &field : fields())
            names.append(field.key);
        m_reporter->report({{QStringLiteral("type"), QStringLiteral("ready")},
                            {QStringLiteral("fields"), names},
                            {QStringLiteral("field"), key}});
        return;
    }
    m_reporter->report({{QStringLiteral("type"), QStringLiteral("focus")}, {QStringLiteral("field"), key}});
}
