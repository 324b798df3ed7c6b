// The note preferences tab over a profile that echoes every write back through the live
// profile stream, as the cloud does (writes can be held to order the echoes), on a manual
// clock: the sequence editor's rows, drags and text commits, the instruction fields and the
// example notes, and that typed text survives echoes, other fields' saves and the tab going
// away.
#include "core/providers/note_preferences.h"
#include "core/providers/snackbar_provider.h"
#include "core/providers/user_stream_provider.h"
#include "desktop/features/settings/note_preferences/example_note_saves.h"
#include "desktop/features/settings/note_preferences/note_insertion_order_manager.h"
#include "desktop/features/settings/note_preferences/note_order_item.h"
#include "desktop/features/settings/note_preferences/note_order_row.h"
#include "desktop/features/settings/note_preferences/note_preferences_editor.h"
#include "desktop/features/settings/note_preferences/preference_text_field.h"
#include "desktop/features/settings/note_preferences/text_section_field.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/reorderable_list.h"
#include "platform/async/detached_task.h"
#include "platform/async/manual_clock.h"
#include "platform/async/one_shot_event.h"
#include "platform/log/console_log.h"

#include <QAbstractButton>
#include "physician_profile.h"
#include "recording_snackbar_host.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

// The physician's profile document: every write merges into it and comes back through the live
// profile stream. Held writes wait until release().
class FakeProfile
{
public:
    Stream<UserModel> stream()
    {
        return Stream<UserModel>([this](StreamSink<UserModel> sink) -> std::function<void()> {
            sink.add(UserModel(fields));
            auto subscription = std::make_shared<Subscription>(
                changes.stream().listen([sink](const UserModel &user) { sink.add(user); }));
            return [subscription] { subscription->cancel(); };
        });
    }

    QCoro::Task<> write(QString uid, firestore::Map data)
    {
        if (uid != fields.uid)
            throw std::logic_error("a write for another physician");
        if (hold) {
            auto gate = std::make_shared<OneShotEvent>();
            held.push_back(gate);
            co_await gate->wait();
        }
        if (failWrites)
            throw std::runtime_error("PERMISSION_DENIED: Missing or insufficient permissions.");
        apply(data);
        writes.append(data);
        changes.add(UserModel(fields));
    }

    // Lets the held writes finish, in the order they were made.
    void release()
    {
        hold = false;
        for (const auto &gate : std::exchange(held, {}))
            gate->fire();
    }

    void apply(const firestore::Map &data)
    {
        for (auto it = data.cbegin(); it != data.cend(); ++it) {
            const QString &key = it.key();
            if (key == QLatin1String("exampleNotes") || key == QLatin1String("noteInsertionOrder")) {
                QStringList list;
                for (const firestore::Value &value : it.value().toArray())
                    list.append(value.toString());
                (key == QLatin1String("exampleNotes") ? fields.exampleNotes : fields.noteInsertionOrder) = list;
            } else {
                textField(key) = it.value().toString();
            }
        }
    }

    std::optional<QString> &textField(const QString &key)
    {
        if (key == QLatin1String("historyPref"))
            return fields.historyPref;
        if (key == QLatin1String("rosPref"))
            return fields.rosPref;
        if (key == QLatin1String("physicalExamPref"))
            return fields.physicalExamPref;
        if (key == QLatin1String("proceduresPref"))
            return fields.proceduresPref;
        if (key == QLatin1String("reassessmentsPref"))
            return fields.reassessmentsPref;
        if (key == QLatin1String("assessmentAndPlanPref"))
            return fields.assessmentAndPlanPref;
        throw std::logic_error("an unexpected profile field");
    }

    // The order lists written, oldest first.
    QList<QStringList> orderWrites() const
    {
        QList<QStringList> orders;
        for (const firestore::Map &data : writes) {
            if (data.contains(QStringLiteral("noteInsertionOrder"))) {
                QStringList list;
                for (const firestore::Value &value : data.value(QStringLiteral("noteInsertionOrder")).toArray())
                    list.append(value.toString());
                orders.append(list);
            }
        }
        return orders;
    }

    UserModelFields fields = test::approvedPhysician();
    StreamController<UserModel> changes;
    QList<firestore::Map> writes;
    bool hold = false;
    bool failWrites = false;
    std::vector<std::shared_ptr<OneShotEvent>> held;
};

// The tab in a scrolling page of a root scope over the fake profile, shown and active.
class Fixture
{
public:
    explicit Fixture(const std::function<void(UserModelFields &)> &profile = {})
        : installed(clock)
    {
        if (profile)
            profile(backend.fields);
        root = std::make_unique<Scope>(QList<Override>{
            userStreamProvider.overrideWith([this](Ref &) { return backend.stream(); }),
            profileWriterProvider.overrideWithValue(
                ProfileWriter([this](QString uid, firestore::Map data) { return backend.write(std::move(uid), std::move(data)); })),
        });
        root->read(snackbarMessageProvider);
        root->read(scaffoldMessengerKeyProvider)->install(&snackbars, &snackbarOwner);
        setAsyncErrorHook([this](const AsyncError &error) { escaped.append(error.message); });
        root->attachTo(&page);
        page.resize(720, 900);
        scroll = new QScrollArea(&page);
        scroll->setWidgetResizable(true);
        scroll->resize(720, 900);
        editor = new NotePreferencesEditor;
        scroll->setWidget(editor);
        page.show();
        page.activateWindow();
        QVERIFY_THROWS_NO_EXCEPTION(settle());
        active = QTest::qWaitForWindowActive(&page);
        settle();
    }

    ~Fixture()
    {
        delete scroll; // the tab first, while its scope lives
        settle();
        setAsyncErrorHook({});
    }

    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    NoteInsertionOrderManager *sequence() const { return editor->sequenceEditor(); }
    QList<NoteOrderRow *> rows() const { return sequence()->rows(); }
    QStringList storedOrder() const { return root->read(noteInsertionOrderPrefProvider); }
    QStringList lastOrderWrite() const { return backend.orderWrites().value(backend.orderWrites().size() - 1); }
    int orderWriteCount() const { return int(backend.orderWrites().size()); }
    PreferenceTextField *instruction(int index) const { return editor->instructionFields().at(index); }
    PreferenceTextField *example(int index) const { return editor->exampleFields().at(index); }

    // Types into a box that has the focus, as the physician does.
    void typeInto(QWidget *box, const QString &text)
    {
        if (!box->hasFocus())
            box->setFocus(Qt::MouseFocusReason);
        if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
            plain->moveCursor(QTextCursor::End); // where a click after the text puts it
        QTest::keyClicks(box, text);
        settle();
    }

    // Moves the focus away from whatever box has it (to the page itself).
    void leave()
    {
        page.setFocusPolicy(Qt::StrongFocus);
        page.setFocus(Qt::MouseFocusReason);
        settle();
    }

    ManualClock clock;
    ScopedClock installed;
    FakeProfile backend;
    test::RecordingSnackbarHost snackbars;
    QObject snackbarOwner;
    std::unique_ptr<Scope> root;
    QWidget page;
    QScrollArea *scroll = nullptr;
    NotePreferencesEditor *editor = nullptr;
    QStringList escaped;
    bool active = false;
};

QStringList rowTitles(const QList<NoteOrderRow *> &rows)
{
    QStringList titles;
    for (const NoteOrderRow *row : rows)
        titles.append(row->titleLabel() ? row->titleLabel()->text() : QStringLiteral("text=") + row->textField()->text());
    return titles;
}

QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    return texts;
}

} // namespace

class TestNotePreferencesEditor : public QObject
{
    Q_OBJECT

private slots:
    void tokens_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("savedBack");
        QTest::newRow("text with a blank") << "text: ..prelim" << "text" << "..prelim" << "text: ..prelim";
        QTest::newRow("text without a blank") << "text:x" << "text" << "x" << "text: x";
        QTest::newRow("empty text") << "text: " << "text" << "" << "text: ";
        QTest::newRow("two blanks keep one") << "text:  x" << "text" << " x" << "text:  x";
        QTest::newRow("older prelim") << "prelim" << "text" << "..prelim" << "text: ..prelim";
        QTest::newRow("section") << "physicalExam" << "physicalExam" << "" << "physicalExam";
        QTest::newRow("tab") << "tab" << "tab" << "" << "tab";
        QTest::newRow("unknown") << "vitals" << "vitals" << "" << "vitals";
    }

    // Stored tokens to rows and back; every row gets a new id.
    void tokens()
    {
        QFETCH(QString, token);
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, savedBack);
        const NoteOrderItem item = NoteOrderItem::fromSerialized(token);
        QCOMPARE(item.type, type);
        QCOMPARE(item.text, text);
        QCOMPARE(item.toSerializedString(), savedBack);
        QVERIFY(item.id != NoteOrderItem::fromSerialized(token).id);
        QCOMPARE(item.id.size(), 36);
    }

    // The default order shows all six sections; removing ROS offers it, and only it, again.
    void sectionsAndTheMissingSectionMenu()
    {
        Fixture f;
        QVERIFY(f.active);
        QCOMPARE(f.rows().size(), 13);
        QCOMPARE(rowTitles(f.rows()).mid(0, 4),
                 (QStringList{"text=..prelim", "History", "Send Tab", "ROS (Review of Systems)"}));
        QCOMPARE(f.rows()[1]->tagLabel()->text(), QStringLiteral("SECTION"));
        QCOMPARE(f.rows()[2]->tagLabel()->text(), QStringLiteral("KEY PRESS"));
        QCOMPARE(f.rows()[0]->tagLabel()->text(), QStringLiteral("TEXT"));
        QCOMPARE(f.rows()[12]->position(), 13);
        QCOMPARE(f.rows()[0]->removeButton()->toolTip().contains(QStringLiteral("Remove text section")), true);
        QPushButton *section = f.sequence()->addSectionButton();
        QCOMPARE(section->text(), QStringLiteral("All Sections Added"));
        QVERIFY(!section->isEnabled());
        QVERIFY(section->toolTip().contains(QStringLiteral("All sections are currently included")));

        QTest::mouseClick(f.rows()[3]->removeButton(), Qt::LeftButton);
        f.settle();
        QCOMPARE(f.rows().size(), 12);
        QVERIFY(!f.lastOrderWrite().contains(QStringLiteral("ros")));
        QCOMPARE(f.lastOrderWrite().size(), 12);
        QCOMPARE(section->text(), QStringLiteral("Add Section (1)"));
        QVERIFY(section->isEnabled());
        QVERIFY(section->toolTip().contains(QStringLiteral("Add a note section")));
        QCOMPARE(f.rows()[3]->position(), 4);

        section->click();
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu), QStringList{"ROS (Review of Systems)"});
        menu->actions().first()->trigger();
        menu->close();
        f.settle();
        QCOMPARE(f.lastOrderWrite().last(), QStringLiteral("ros"));
        QCOMPARE(rowTitles(f.rows()).last(), QStringLiteral("ROS (Review of Systems)"));
        QCOMPARE(section->text(), QStringLiteral("All Sections Added"));
        QVERIFY(f.escaped.isEmpty());
    }

    // The Assessment & Plan entry of the menu reads as written, ampersand and all.
    void menuShowsTheAmpersand()
    {
        Fixture f([](UserModelFields &fields) { fields.noteInsertionOrder = QStringList{"history"}; });
        QCOMPARE(f.sequence()->addSectionButton()->text(), QStringLiteral("Add Section (5)"));
        f.sequence()->addSectionButton()->click();
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const QStringList texts = menuTexts(menu);
        QCOMPARE(texts.size(), 5);
        QCOMPARE(texts.last(), QStringLiteral("Assessment && Plan")); // shown as "Assessment & Plan"
        menu->close();
    }

    // Dragging the first of three rows below the third: the list reports 0 → 3, the row goes
    // to index 2, and the saved order is the second, the third, then the first.
    void dragFromZeroToThree()
    {
        Fixture f([](UserModelFields &fields) { fields.noteInsertionOrder = QStringList{"history", "tab", "ros"}; });
        QCOMPARE(f.rows().size(), 3);
        ReorderableList *list = f.sequence()->list();
        QWidget *first = f.rows()[0];
        QWidget *handle = f.rows()[0]->handle();
        QWidget *window = list->window();
        const QPoint grab = handle->mapTo(window, handle->rect().center());
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, grab);
        QVERIFY(list->isDragging());
        const int distance = list->height();
        const int steps = 12;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(window->windowHandle(), grab + QPoint(0, distance * i / steps));
        QCOMPARE(list->dropIndex(), 3);
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, grab + QPoint(0, distance));
        f.settle();
        QCOMPARE(f.lastOrderWrite(), (QStringList{"tab", "ros", "history"}));
        QCOMPARE(f.rows()[2], first); // the same row, moved
        QCOMPARE(f.rows()[2]->position(), 3);
        QCOMPARE(f.storedOrder(), (QStringList{"tab", "ros", "history"}));
    }

    // A new text entry saves "text: " at once; typing saves 600 ms after the last keystroke, at
    // once on Return or when the box loses the focus (also unchanged), and never in between.
    void textCommitTimings()
    {
        Fixture f([](UserModelFields &fields) { fields.noteInsertionOrder = QStringList{"history"}; });
        f.sequence()->addTextButton()->click();
        f.settle();
        QCOMPARE(f.lastOrderWrite(), (QStringList{"history", "text: "}));
        const int afterAdd = f.orderWriteCount();
        QLineEdit *box = f.rows()[1]->textField()->box();
        QCOMPARE(box->placeholderText(), QStringLiteral("Enter text or dot phrase (e.g. ..prelim)"));

        f.typeInto(box, QStringLiteral("ab"));
        f.clock.advance(300ms);
        f.typeInto(box, QStringLiteral("c"));
        f.clock.advance(599ms);
        QCOMPARE(f.orderWriteCount(), afterAdd);
        f.clock.advance(1ms);
        QCOMPARE(f.orderWriteCount(), afterAdd + 1);
        QCOMPARE(f.lastOrderWrite(), (QStringList{"history", "text: abc"}));

        f.typeInto(box, QStringLiteral("d"));
        QTest::keyClick(box, Qt::Key_Return);
        f.settle();
        QCOMPARE(f.orderWriteCount(), afterAdd + 2);
        QCOMPARE(f.lastOrderWrite(), (QStringList{"history", "text: abcd"}));
        f.clock.advance(1s); // Return took the pending commit's place
        QCOMPARE(f.orderWriteCount(), afterAdd + 2);

        f.typeInto(box, QStringLiteral("e"));
        f.leave();
        QCOMPARE(f.orderWriteCount(), afterAdd + 3);
        QCOMPARE(f.lastOrderWrite(), (QStringList{"history", "text: abcde"}));
        f.clock.advance(1s);
        QCOMPARE(f.orderWriteCount(), afterAdd + 3);

        // In and out without a change saves the same sequence again.
        box->setFocus(Qt::MouseFocusReason);
        f.leave();
        QCOMPARE(f.orderWriteCount(), afterAdd + 4);
        QCOMPARE(f.lastOrderWrite(), (QStringList{"history", "text: abcde"}));
        QVERIFY(f.escaped.isEmpty());
    }

    // The echo of a text entry's own commit arrives while the physician types on: the row keeps
    // its id, its box, its focus and every keystroke, and the next commit saves all of it.
    void typingThroughTheEchoOfItsOwnCommit()
    {
        Fixture f([](UserModelFields &fields) { fields.noteInsertionOrder = QStringList{"history", "text: "}; });
        NoteOrderRow *row = f.rows()[1];
        const QString id = row->id();
        QLineEdit *box = row->textField()->box();
        f.backend.hold = true;
        f.typeInto(box, QStringLiteral("Pt seen"));
        f.clock.advance(600ms); // the commit's write waits
        f.typeInto(box, QStringLiteral(" and examined"));
        f.backend.release();
        f.settle();
        QCOMPARE(f.storedOrder(), (QStringList{"history", "text: Pt seen"}));
        QCOMPARE(f.rows()[1], row);
        QCOMPARE(f.rows()[1]->id(), id);
        QVERIFY(box->hasFocus());
        QCOMPARE(box->text(), QStringLiteral("Pt seen and examined"));
        f.clock.advance(600ms);
        QCOMPARE(f.lastOrderWrite(), (QStringList{"history", "text: Pt seen and examined"}));
        QCOMPARE(f.rows()[1], row);
    }

    // Rows added faster than the profile answers: the first save's list comes back after the
    // text row was added and typed in; the rows stay, with the typed text, and the last save
    // holds all of it.
    void earlierSavesComingBackKeepNewerRows()
    {
        Fixture f([](UserModelFields &fields) { fields.noteInsertionOrder = QStringList{"history"}; });
        NoteInsertionOrderManager *sequence = f.sequence();
        f.backend.hold = true;
        QTest::mouseClick(sequence->addEnterButton(), Qt::LeftButton);
        QTest::mouseClick(sequence->addTextButton(), Qt::LeftButton);
        f.settle();
        const QPointer<NoteOrderRow> row = f.rows().last();
        const QPointer<QLineEdit> box = row->textField()->box();
        f.typeInto(box, QStringLiteral("..hpi"));
        QCOMPARE(f.backend.held.size(), size_t(2));
        f.backend.hold = false;
        const auto writes = std::exchange(f.backend.held, {});
        writes[0]->fire(); // "history, enter" comes back alone
        f.settle();
        QCOMPARE(f.storedOrder(), (QStringList{"history", "enter"}));
        QVERIFY(row && f.rows().last() == row);
        QVERIFY(box && box->hasFocus());
        QCOMPARE(box->text(), QStringLiteral("..hpi"));
        writes[1]->fire();
        f.settle();
        QVERIFY(row && f.rows().last() == row);
        QVERIFY(box->hasFocus());
        QCOMPARE(box->text(), QStringLiteral("..hpi"));
        QTest::keyClick(box, Qt::Key_Return);
        f.settle();
        QCOMPARE(f.lastOrderWrite(), (QStringList{"history", "enter", "text: ..hpi"}));
        QCOMPARE(f.storedOrder(), (QStringList{"history", "enter", "text: ..hpi"}));
        QCOMPARE(f.rows().size(), 3);
        QVERIFY(row && f.rows().last() == row);
    }

    // A change of the stored sequence made elsewhere replaces the rows (new ids).
    void anotherChangeReplacesTheRows()
    {
        Fixture f([](UserModelFields &fields) { fields.noteInsertionOrder = QStringList{"history", "tab"}; });
        const QString id = f.rows()[0]->id();
        f.backend.fields.noteInsertionOrder = QStringList{"tab", "history", "enter"};
        f.backend.changes.add(UserModel(f.backend.fields));
        f.settle();
        QCOMPARE(rowTitles(f.rows()), (QStringList{"Send Tab", "History", "Send Enter"}));
        QVERIFY(f.rows()[1]->id() != id);
    }

    // "text:x" shows as a text entry "x" and goes back as "text: x"; a token the editor does
    // not know is a section titled with itself, saved unchanged, and leaves every section
    // missing.
    void storedTokensSavedBack()
    {
        Fixture f([](UserModelFields &fields) { fields.noteInsertionOrder = QStringList{"text:x", "vitals"}; });
        QCOMPARE(f.rows()[0]->textField()->text(), QStringLiteral("x"));
        QCOMPARE(f.rows()[1]->titleLabel()->text(), QStringLiteral("vitals"));
        QCOMPARE(f.rows()[1]->tagLabel()->text(), QStringLiteral("SECTION"));
        QCOMPARE(f.sequence()->addSectionButton()->text(), QStringLiteral("Add Section (6)"));
        f.sequence()->addTabButton()->click();
        f.settle();
        QCOMPARE(f.lastOrderWrite(), (QStringList{"text: x", "vitals", "tab"}));
    }

    // Removing the last row saves an empty sequence and shows the empty-list text.
    void removingTheLastRow()
    {
        Fixture f([](UserModelFields &fields) { fields.noteInsertionOrder = QStringList{"enter"}; });
        QVERIFY(!f.sequence()->emptyText()->isVisible());
        f.backend.hold = true;
        QTest::mouseClick(f.rows()[0]->removeButton(), Qt::LeftButton);
        f.settle();
        QCOMPARE(f.rows().size(), 0);
        QVERIFY(f.sequence()->emptyText()->isVisible());
        QCOMPARE(f.sequence()->emptyText()->text(),
                 QStringLiteral("No sections in insertion sequence. Use \"Add Tab\", \"Add Enter\", \"Add Text\", \"Add "
                                "Section\", or \"Reset to Default\" above."));
        f.backend.release();
        f.settle();
        QCOMPARE(f.lastOrderWrite(), QStringList{});
        QCOMPARE(f.rows().size(), 0);
        // The next time the profile loads, the empty list reads as the default order.
        f.backend.fields.historyPref = QStringLiteral("Brief.");
        f.backend.changes.add(UserModel(f.backend.fields));
        f.settle();
        QCOMPARE(f.rows().size(), 13);
        QVERIFY(!f.sequence()->emptyText()->isVisible());
    }

    // "Reset to Default" waits for its write (busy meanwhile) and the rows follow the stored
    // sequence; a failed reset is shown and leaves the rows.
    void resetToDefault()
    {
        Fixture f([](UserModelFields &fields) { fields.noteInsertionOrder = QStringList{"ros"}; });
        QPushButton *reset = f.sequence()->resetButton();
        f.backend.hold = true;
        reset->click();
        f.settle();
        QVERIFY(!reset->isEnabled());
        f.backend.release();
        f.settle();
        QVERIFY(reset->isEnabled());
        QCOMPARE(f.storedOrder(), defaultNoteInsertionOrder());
        QCOMPARE(f.rows().size(), 13);

        f.backend.fields.noteInsertionOrder = QStringList{"ros"};
        f.backend.changes.add(UserModel(f.backend.fields));
        f.settle();
        f.backend.failWrites = true;
        ConsoleLogCapture console;
        reset->click();
        f.settle();
        QVERIFY(reset->isEnabled());
        QCOMPARE(f.rows().size(), 1);
        QCOMPARE(f.snackbars.shown.last(), QStringLiteral("Failed to reset the note insertion sequence."));
        QVERIFY(f.escaped.isEmpty());
    }

    // A text entry typed in less than 600 ms before the tab goes away is saved, not lost.
    void pendingTextEntrySavedWhenTheTabGoes()
    {
        Fixture f([](UserModelFields &fields) { fields.noteInsertionOrder = QStringList{"text: ", "tab"}; });
        f.typeInto(f.rows()[0]->textField()->box(), QStringLiteral(".edcourse"));
        const int before = f.orderWriteCount();
        delete f.scroll;
        f.scroll = nullptr;
        f.settle();
        QCOMPARE(f.orderWriteCount(), before + 1);
        QCOMPARE(f.lastOrderWrite(), (QStringList{"text: .edcourse", "tab"}));
        f.clock.advance(1s);
        QCOMPARE(f.orderWriteCount(), before + 1);
        QVERIFY(f.escaped.isEmpty());
    }

    // An instruction field saves on focus loss with changed text only; its hint names it.
    void instructionFields()
    {
        Fixture f([](UserModelFields &fields) { fields.rosPref = QStringLiteral("Pertinent negatives only."); });
        QStringList labels;
        for (const PreferenceTextField *field : f.editor->instructionFields())
            labels.append(field->label());
        QCOMPARE(labels, (QStringList{"History", "ROS", "Physical Exam", "Procedures", "Reassessments", "Assessment & Plan"}));
        QCOMPARE(f.instruction(1)->text(), QStringLiteral("Pertinent negatives only."));
        QCOMPARE(f.instruction(0)->box()->placeholderText(), QStringLiteral("Enter instructions for History..."));
        QCOMPARE(f.example(2)->label(), QStringLiteral("Example Note 3"));

        ConsoleLogCapture console;
        f.instruction(1)->box()->setFocus(Qt::MouseFocusReason);
        f.leave();
        QVERIFY(f.backend.writes.isEmpty());
        QVERIFY(console.contains(QStringLiteral("focus lost")));
        QVERIFY(!console.contains(QStringLiteral("saving")));

        f.typeInto(f.instruction(0)->box(), QStringLiteral("Brief HPI."));
        QTest::keyClick(f.instruction(0)->box(), Qt::Key_Return); // a new line, not a save
        QVERIFY(f.backend.writes.isEmpty());
        f.leave();
        QCOMPARE(f.backend.writes.size(), 1);
        QCOMPARE(f.backend.fields.historyPref, std::optional<QString>(QStringLiteral("Brief HPI.\n")));
        QVERIFY(console.contains(QStringLiteral("saving")));
    }

    // Typing in one instruction field while another saves loses nothing: the profile comes
    // back with the typed field's stored text unchanged, which replaces nothing, and the echo
    // of a field's own save leaves what was typed after it.
    void typingWhileAnotherFieldSaves()
    {
        Fixture f([](UserModelFields &fields) { fields.rosPref = QStringLiteral("ROS:"); });
        f.backend.hold = true;
        f.typeInto(f.instruction(0)->box(), QStringLiteral("History in brief."));
        f.typeInto(f.instruction(1)->box(), QStringLiteral(" ")); // History loses the focus and saves
        QCOMPARE(f.backend.held.size(), 1u);
        f.typeInto(f.instruction(1)->box(), QStringLiteral("all negative"));
        f.backend.release();
        f.settle();
        QCOMPARE(f.backend.fields.historyPref, std::optional<QString>(QStringLiteral("History in brief.")));
        QCOMPARE(f.instruction(1)->text(), QStringLiteral("ROS: all negative"));
        QCOMPARE(f.instruction(0)->text(), QStringLiteral("History in brief."));

        // Its own save's echo while the physician types on in the same field.
        f.backend.hold = true;
        f.leave(); // ROS saves
        f.typeInto(f.instruction(1)->box(), QStringLiteral(", except cough"));
        f.backend.release();
        f.settle();
        QCOMPARE(f.backend.fields.rosPref, std::optional<QString>(QStringLiteral("ROS: all negative")));
        QCOMPARE(f.instruction(1)->text(), QStringLiteral("ROS: all negative, except cough"));
        f.leave();
        QCOMPARE(f.backend.fields.rosPref, std::optional<QString>(QStringLiteral("ROS: all negative, except cough")));

        // A change made elsewhere replaces the box.
        f.backend.fields.historyPref = QStringLiteral("Changed on another computer.");
        f.backend.changes.add(UserModel(f.backend.fields));
        f.settle();
        QCOMPARE(f.instruction(0)->text(), QStringLiteral("Changed on another computer."));
    }

    // A field that goes away holding typed text saves it as a focus loss would; a field whose
    // text equals the stored one saves nothing.
    void fieldRemovedWithUnsavedTextSaves()
    {
        Fixture f([](UserModelFields &fields) {
            fields.proceduresPref = QStringLiteral("List each procedure.");
            fields.exampleNotes = QStringList{"Note A"};
        });
        f.typeInto(f.instruction(2)->box(), QStringLiteral("Full exam."));
        f.example(1)->box()->setFocus(Qt::MouseFocusReason); // Physical Exam saves here
        f.settle();
        f.typeInto(f.example(1)->box(), QStringLiteral("Note B"));
        f.instruction(4)->box()->setPlainText(QStringLiteral("Trend vitals.")); // never focused
        QCOMPARE(f.backend.writes.size(), 1);
        delete f.scroll;
        f.scroll = nullptr;
        f.settle();
        QCOMPARE(f.backend.fields.physicalExamPref, std::optional<QString>(QStringLiteral("Full exam.")));
        QCOMPARE(f.backend.fields.reassessmentsPref, std::optional<QString>(QStringLiteral("Trend vitals.")));
        QCOMPARE(f.backend.fields.exampleNotes, std::optional<QStringList>(QStringList{"Note A", "Note B"}));
        QCOMPARE(f.backend.fields.proceduresPref, std::optional<QString>(QStringLiteral("List each procedure.")));
        QCOMPARE(f.backend.writes.size(), 3);
        QVERIFY(f.escaped.isEmpty());
    }

    void exampleTargets_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("editedFrom");
        QTest::addColumn<int>("target"); // -1: nothing to save
        QTest::addColumn<bool>("noRoom");
        QTest::newRow("its own note") << QStringList{"A", "B"} << 1 << "B2" << "B" << 1 << false;
        QTest::newRow("a new note after the others") << QStringList{"A"} << 2 << "C" << "" << 2 << false;
        QTest::newRow("emptied") << QStringList{"A", "B"} << 0 << "" << "A" << 0 << false;
        QTest::newRow("its note moved up") << QStringList{"B", "C"} << 1 << "B2" << "B" << 0 << false;
        QTest::newRow("its note is gone") << QStringList{"C"} << 1 << "B2" << "B" << 1 << false;
        QTest::newRow("a new note, the box filled meanwhile") << QStringList{"A", "B"} << 1 << "N" << "" << 2 << false;
        QTest::newRow("no room for it") << QStringList{"A", "B", "C"} << 2 << "N" << "" << -1 << true;
        QTest::newRow("emptied, already gone") << QStringList{"C"} << 1 << " " << "B" << -1 << false;
        QTest::newRow("unchanged") << QStringList{"A"} << 0 << "A" << "A" << -1 << false;
    }

    // Where an example box's save goes: never onto a note the box did not show.
    void exampleTargets()
    {
        QFETCH(QStringList, stored);
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(QString, editedFrom);
        QFETCH(int, target);
        QFETCH(bool, noRoom);
        const ExampleNoteSaves::Target found = ExampleNoteSaves::targetOf(stored, box, text, editedFrom);
        QCOMPARE(found.index.value_or(-1), qsizetype(target));
        QCOMPARE(found.noRoom, noRoom);
    }

    // Emptying note 1 moves the later notes up a box; a note typed in box 2 meanwhile is saved
    // onto the note it was editing, wherever that now is, and no note is lost or overwritten.
    void exampleNotesCloseGapsWithoutLosingText()
    {
        Fixture f([](UserModelFields &fields) { fields.exampleNotes = QStringList{"Note A", "Note B", "Note C"}; });
        QCOMPARE(f.example(0)->text(), QStringLiteral("Note A"));
        f.backend.hold = true;
        f.example(0)->box()->setFocus(Qt::MouseFocusReason);
        f.example(0)->box()->selectAll();
        QTest::keyClick(f.example(0)->box(), Qt::Key_Delete);
        f.typeInto(f.example(1)->box(), QStringLiteral(" (revised)")); // box 1 saves its removal
        f.backend.release();
        f.settle();
        QCOMPARE(f.backend.fields.exampleNotes, std::optional<QStringList>(QStringList{"Note B", "Note C"}));
        QCOMPARE(f.example(0)->text(), QStringLiteral("Note B"));
        QCOMPARE(f.example(1)->text(), QStringLiteral("Note B (revised)")); // still being typed
        QCOMPARE(f.example(2)->text(), QString());

        f.leave();
        QCOMPARE(f.backend.fields.exampleNotes, std::optional<QStringList>(QStringList{"Note B (revised)", "Note C"}));
        QCOMPARE(f.example(0)->text(), QStringLiteral("Note B (revised)"));
        QCOMPARE(f.example(1)->text(), QStringLiteral("Note C"));
        QCOMPARE(f.example(2)->text(), QString());
    }

    // A failed save is printed and shown; it never reaches the restart hook, and the box keeps
    // its text.
    void failedSavesAreShown()
    {
        Fixture f([](UserModelFields &fields) { fields.noteInsertionOrder = QStringList{"history"}; });
        f.backend.failWrites = true;
        ConsoleLogCapture console;
        f.typeInto(f.instruction(3)->box(), QStringLiteral("Document consent."));
        f.leave();
        f.sequence()->addEnterButton()->click();
        f.settle();
        QCOMPARE(f.instruction(3)->text(), QStringLiteral("Document consent."));
        QCOMPARE(f.rows().size(), 2);
        QVERIFY(f.snackbars.shown.contains(QStringLiteral("Failed to save the section instruction.")));
        f.clock.advance(3s); // one snack bar at a time
        QVERIFY(f.snackbars.shown.contains(QStringLiteral("Failed to save the note insertion sequence.")));
        QVERIFY(console.contains(QStringLiteral("[NotePrefs] Failed to save a section instruction: "
                                                "PERMISSION_DENIED: Missing or insufficient permissions.")));
        QVERIFY(f.escaped.isEmpty());
    }
};

QTEST_MAIN(TestNotePreferencesEditor)
#include "test_note_preferences_editor.moc"
