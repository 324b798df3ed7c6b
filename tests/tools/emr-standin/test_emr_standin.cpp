// The stand-in record system as the tests and the local cloud see it: Tab walks the note's
// fields in their order, Return starts a new line, every change is reported, and the patient's
// record number can be read off a screenshot.
#include "mrn_reader.h"
#include "platform/input/linux/xcb_keyboard.h"
#include "platform/screen/linux/qt_screen_capture.h"

#include "coro_wait.h"
#include "emr_standin.h"
#include "x11_display.h"
#include "xtest_keyboard.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace kelvo;

namespace {

constexpr xcb_keysym_t tabSymbol = 0xff09;
constexpr xcb_keysym_t returnSymbol = 0xff0d;
constexpr xcb_keysym_t aSymbol = 0x61;
constexpr xcb_keysym_t bSymbol = 0x62;

} // namespace

class TestEmrStandin : public QObject
{
    Q_OBJECT

private slots:
    void tabWalksTheFieldsAndReturnStartsALine()
    {
        test::EmrStandin emr;
        QVERIFY2(emr.start(), qPrintable(emr.errorString()));
        const QStringList order{QStringLiteral("hpi"), QStringLiteral("ros"), QStringLiteral("physicalExam"),
                                QStringLiteral("procedures"), QStringLiteral("edCourse"), QStringLiteral("reassessment"),
                                QStringLiteral("assessmentAndPlan")};
        QCOMPARE(emr.fields(), order);
        QCOMPARE(emr.focusedField(), order.first());

        test::XTestKeyboard keys;
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        keys.tap(aSymbol);
        keys.tap(returnSymbol);
        keys.tap(bSymbol);
        QVERIFY(emr.waitForText(QStringLiteral("hpi"), QStringLiteral("a\nb")));
        // One report per change, each with the stand-in's clock.
        QStringList texts;
        for (const test::EmrStandin::Report &report : emr.reports()) {
            if (report.type != QLatin1String("text"))
                continue;
            texts << report.text;
            QVERIFY(report.time >= before && report.time <= QDateTime::currentMSecsSinceEpoch());
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("a"), QStringLiteral("a\n"), QStringLiteral("a\nb")}));

        for (qsizetype i = 1; i < order.size(); ++i) {
            keys.tap(tabSymbol);
            QVERIFY2(emr.waitForFocus(order[i]), qPrintable(order[i]));
        }
    }

    // The local cloud identifies the patient from a screenshot of this screen with tesseract:
    // the record number must be legible.
    void recordNumberIsLegibleToOcr()
    {
        test::EmrStandin emr(QStringLiteral("Marisol Vega-Tran"), QStringLiteral("40817263"));
        QVERIFY2(emr.start(), qPrintable(emr.errorString()));
        QTest::qWait(300); // let the X server draw it

        QtScreenCapture capture;
        const std::optional<QByteArray> png = test::waitFor(capture.captureScreen());
        QVERIFY(png.has_value());
        const QString folder = qEnvironmentVariable("KELVO_BINARY_DIR") + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/emr_standin.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*png);
        file.close();

        localcloud::ScreenReader reader;
        const QString text = test::waitFor(reader.readText(*png));
        const QList<localcloud::MrnCandidate> candidates{{QStringLiteral("other"), QStringLiteral("40817264")},
                                                         {QStringLiteral("patient-1"), QStringLiteral("40817263")}};
        QCOMPARE(localcloud::findPatientByMrn(text, candidates), std::optional<QString>(QStringLiteral("patient-1")));
        QVERIFY2(text.contains(QStringLiteral("Marisol")), qPrintable(text));
    }
};

KELVO_X11_TEST_MAIN(TestEmrStandin)
#include "test_emr_standin.moc"
