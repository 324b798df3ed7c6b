// Finding the patient whose medical record number a screen's text shows.

#include "mrn_reader.h"

#include <QTest>

using namespace kelvo::localcloud;

// Every row matches its screen text against the same six candidates; an empty expectation means no
// patient must be found.
class TestMrnReader : public QObject
{
    Q_OBJECT

private slots:
    void findsThePatientOnTheScreen_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("found");
        QTest::newRow("labelled") << "RIVERA, JORDAN\nMRN: 40021873\nRoom 12" << "p1";
        QTest::newRow("label glued to the number") << "MRN:40035519 DOB 1962-11-30" << "p2";
        // Letter O read in place of zero still matches: "4OO21873" finds p1's 40021873.
        QTest::newRow("OCR reads zeros as O") << "MRN 4OO21873" << "p1";
        // p4's number is stored as "a1234x", so case and the dashes on screen do not stop the
        // match.
        QTest::newRow("letters in the number") << "Chart A-1234-X" << "p4";
        // p1's digits sit at the end of a longer run of digits here, and that is not a match.
        QTest::newRow("number inside a longer one") << "Account 9940021873" << "";
        QTest::newRow("no number") << "Emergency Department" << "";
        // "12" is p3's whole number, yet a number this short is never matched.
        QTest::newRow("short number never matches") << "Bed 12" << "";
        // Both p1's and p5's numbers appear in the text, and p5 wins because its number is longer.
        QTest::newRow("two patients: the longer number wins") << "40021873 / 400218731" << "p5";
    }
    void findsThePatientOnTheScreen()
    {
        QFETCH(QString, screen);
        QFETCH(QString, found);
        const QList<MrnCandidate> candidates{{"p1", "40021873"}, {"p2", "40035519"}, {"p3", "12"},
                                             {"p4", "a1234x"},   {"p5", "400218731"}, {"p6", ""}};
        const auto patient = findPatientByMrn(screen, candidates);
        // value_or turns "no patient" into an empty string so that it compares with the rows' "".
        QCOMPARE(patient.value_or(QString()), found);
    }
};

QTEST_MAIN(TestMrnReader)
#include "test_mrn_reader.moc"
