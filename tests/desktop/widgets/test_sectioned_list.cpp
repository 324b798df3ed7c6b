// The list with sticky section headers, at the size of a long patient list: the header of the
// section at the top stays pinned, the next one pushes it away, clicks on the pinned header
// reach no row, and a new list keeps the scroll position.
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/sectioned_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace kelvo;

namespace {

// `sections` sections of `perSection` rows: "Day s" over "Patient s-i".
QList<ListSection> makeSections(int sections, int perSection)
{
    QList<ListSection> result;
    for (int s = 0; s < sections; ++s) {
        ListSection section{QStringLiteral("Day %1").arg(s), {}};
        for (int i = 0; i < perSection; ++i)
            section.items.append(ListItem{QStringLiteral("Patient %1-%2").arg(s).arg(i), QStringLiteral("%1-%2").arg(s).arg(i)});
        result.append(section);
    }
    return result;
}

} // namespace

class TestSectionedList : public QObject
{
    Q_OBJECT

private:
    SectionedListModel *m_model = nullptr;
    SectionedListView *m_view = nullptr;

    QRect rectOf(int section, int item) const
    {
        int row = 0;
        for (int s = 0; s < section; ++s)
            row += 1 + int(m_model->sections()[s].items.size());
        return m_view->visualRect(m_model->index(row + 1 + item, 0));
    }
    QRect headerRectOf(int section) const { return rectOf(section, -1); }
    void scrollBy(int pixels) { m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value() + pixels); }

private slots:
    void init()
    {
        m_view = new SectionedListView;
        m_model = new SectionedListModel(m_view);
        m_view->setModel(m_model);
        m_view->resize(300, 400);
        QElapsedTimer timer;
        timer.start();
        m_model->setSections(makeSections(10, 100)); // a thousand patients
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
        qInfo("1000 rows laid out and shown in %lld ms", timer.elapsed());
    }

    void cleanup() { delete m_view; }

    void pinsTheHeaderOfTheTopSection()
    {
        QCOMPARE(m_view->pinnedHeader().data().toString(), QStringLiteral("Day 0"));
        QCOMPARE(m_view->pinnedOffset(), 0);

        // Halfway through section 3.
        scrollBy(rectOf(3, 50).top());
        QCOMPARE(m_view->pinnedHeader().data().toString(), QStringLiteral("Day 3"));
        QCOMPARE(m_view->pinnedOffset(), 0);

        // Section 4's header 10 pixels below the top pushes section 3's up.
        const int headerHeight = headerRectOf(4).height();
        scrollBy(headerRectOf(4).top() - 10);
        QCOMPARE(m_view->pinnedHeader().data().toString(), QStringLiteral("Day 3"));
        QCOMPARE(m_view->pinnedOffset(), 10 - headerHeight);

        // Once it reaches the top it is the pinned one.
        scrollBy(10);
        QCOMPARE(m_view->pinnedHeader().data().toString(), QStringLiteral("Day 4"));
        QCOMPARE(m_view->pinnedOffset(), 0);

        // The pinned header is drawn over the row beneath it.
        scrollBy(rectOf(4, 20).top() + 5);
        const QImage shot = m_view->viewport()->grab().toImage();
        const QModelIndex beneath = m_view->indexAt(QPoint(150, 5));
        QVERIFY(!beneath.data(sectionedlist::IsHeaderRole).toBool());
        QCOMPARE(shot.pixelColor(2, 5), activeTheme().colors.surfaceContainer);
    }

    // A click on the pinned header reaches no row under it; a click on a row reports its item.
    void clicksOnThePinnedHeaderReachNoRow()
    {
        scrollBy(rectOf(2, 30).top() + 4);
        QSignalSpy clicked(m_view, &SectionedListView::itemClicked);
        const int headerHeight = headerRectOf(3).height();
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(100, headerHeight / 2));
        QCOMPARE(clicked.size(), 0);

        const QPoint below(100, headerHeight + 30);
        const QModelIndex row = m_view->indexAt(below);
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().value<QModelIndex>(), row);
        QVERIFY(row.data(sectionedlist::ItemDataRole).toString().startsWith(QStringLiteral("2-")));
    }

    // The live list changes under the physician's eyes: the place scrolled to stays.
    void aNewListKeepsTheScrollPosition()
    {
        scrollBy(rectOf(5, 10).top());
        const int before = m_view->verticalScrollBar()->value();
        QVERIFY(before > 0);
        QElapsedTimer timer;
        timer.start();
        m_model->setSections(makeSections(10, 100));
        m_view->viewport()->repaint();
        qInfo("1000 rows replaced and painted in %lld ms", timer.elapsed());
        QCOMPARE(m_view->verticalScrollBar()->value(), before);
        QCOMPARE(m_view->pinnedHeader().data().toString(), QStringLiteral("Day 5"));
    }

    // Header rows are not items: they cannot be selected.
    void headersAreNotItems()
    {
        const QModelIndex header = m_model->index(0, 0);
        QVERIFY(header.data(sectionedlist::IsHeaderRole).toBool());
        QVERIFY(!(m_model->flags(header) & Qt::ItemIsSelectable));
        QVERIFY(m_model->flags(m_model->index(1, 0)) & Qt::ItemIsSelectable);
        QCOMPARE(m_model->index(1, 0).data(sectionedlist::SectionRole).toInt(), 0);
    }
};

QTEST_MAIN(TestSectionedList)
#include "test_sectioned_list.moc"
