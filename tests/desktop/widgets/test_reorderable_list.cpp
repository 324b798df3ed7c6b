// The reorderable list: a row dragged by its handle reports the old index and the new one
// counted before the row is taken out; the owner's move gives the order the user dragged to.
#include "desktop/widgets/reorderable_list.h"

#include <QApplication>
#include <QLabel>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

using namespace kelvo;

namespace {

constexpr int kRowHeight = 40;

struct Row
{
    QWidget *row;
    QWidget *handle;
};

Row makeRow(const QString &name)
{
    auto *row = new QWidget;
    row->setObjectName(name);
    row->setFixedHeight(kRowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *handle = new QWidget;
    handle->setFixedSize(24, 24);
    layout->addWidget(handle);
    layout->addWidget(new QLabel(name), 1);
    return {row, handle};
}

// Rows "a", "b", "c" in a shown list.
QList<Row> fillAndShow(ReorderableList &list)
{
    QList<Row> rows;
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        rows.append(makeRow(name));
        list.addRow(rows.last().row, rows.last().handle);
    }
    list.resize(300, 3 * kRowHeight);
    list.show();
    return rows;
}

QStringList order(const ReorderableList &list)
{
    QStringList names;
    for (int i = 0; i < list.rowCount(); ++i)
        names.append(list.row(i)->objectName());
    return names;
}

} // namespace

class TestReorderableList : public QObject
{
    Q_OBJECT

private slots:
    // A row moves past another once its leading edge passes that row's middle.
    void dragByTheHandle_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("distance"); // pixels the pointer moves down (up when negative)
        QTest::addColumn<int>("reportedOld");
        QTest::addColumn<int>("reportedNew");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("first below the third") << 0 << 90 << 0 << 3 << QStringList{"b", "c", "a"};
        QTest::newRow("first below the second") << 0 << 25 << 0 << 2 << QStringList{"b", "a", "c"};
        QTest::newRow("third to the top") << 2 << -90 << 2 << 0 << QStringList{"c", "a", "b"};
        QTest::newRow("third up one") << 2 << -25 << 2 << 1 << QStringList{"a", "c", "b"};
        QTest::newRow("second above the first") << 1 << -25 << 1 << 0 << QStringList{"b", "a", "c"};
        QTest::newRow("not far enough") << 0 << 15 << -1 << -1 << QStringList{"a", "b", "c"};
        QTest::newRow("back where it was") << 1 << 0 << -1 << -1 << QStringList{"a", "b", "c"};
    }

    void dragByTheHandle()
    {
        QFETCH(int, from);
        QFETCH(int, distance);
        QFETCH(int, reportedOld);
        QFETCH(int, reportedNew);
        QFETCH(QStringList, after);

        ReorderableList list;
        const QList<Row> rows = fillAndShow(list);
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy reordered(&list, &ReorderableList::reorderRequested);
        // The owner applies the reorder rule: a later index counts the dragged row itself.
        connect(&list, &ReorderableList::reorderRequested, &list, [&list](int oldIndex, int newIndex) {
            if (oldIndex < newIndex)
                --newIndex;
            list.moveRow(oldIndex, newIndex);
        });

        QWidget *handle = rows[from].handle;
        const QPoint grab = handle->mapTo(&list, handle->rect().center());
        QTest::mousePress(list.windowHandle(), Qt::LeftButton, {}, grab);
        QVERIFY(list.isDragging());
        // Move in small steps, as a hand does (the pointer's place in the list; the handle
        // moves with its row).
        const int steps = 8;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(list.windowHandle(), grab + QPoint(0, distance * i / steps));
        QTest::mouseRelease(list.windowHandle(), Qt::LeftButton, {}, grab + QPoint(0, distance));
        QVERIFY(!list.isDragging());

        if (reportedOld < 0) {
            QCOMPARE(reordered.size(), 0);
        } else {
            QCOMPARE(reordered.size(), 1);
            QCOMPARE(reordered.first().at(0).toInt(), reportedOld);
            QCOMPARE(reordered.first().at(1).toInt(), reportedNew);
        }
        QCOMPARE(order(list), after);
        QCoreApplication::processEvents();
        QCOMPARE(list.row(0)->y(), 0); // laid out again in order
        QCOMPARE(list.row(2)->y(), 2 * kRowHeight);
    }

    // While dragging, the row follows the pointer and the others make room for it.
    void theRowFollowsThePointer()
    {
        ReorderableList list;
        const QList<Row> rows = fillAndShow(list);
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QWidget *handle = rows[0].handle;
        const QPoint grab = handle->mapTo(&list, handle->rect().center());
        QTest::mousePress(list.windowHandle(), Qt::LeftButton, {}, grab);
        QTest::mouseMove(list.windowHandle(), grab + QPoint(0, 30));
        QCOMPARE(rows[0].row->y(), 30);
        QTest::mouseMove(list.windowHandle(), grab + QPoint(0, 50));
        QCOMPARE(list.dropIndex(), 2);
        QCoreApplication::processEvents(); // the layout moves the others
        QCOMPARE(rows[1].row->y(), 0);
        QTest::mouseRelease(list.windowHandle(), Qt::LeftButton, {}, grab + QPoint(0, 50));
    }
};

QTEST_MAIN(TestReorderableList)
#include "test_reorderable_list.moc"
