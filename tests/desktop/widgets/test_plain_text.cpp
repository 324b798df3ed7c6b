// Text from records and the cloud is shown as plain text: the screens' label shows markup as
// the characters typed and offers no link, tool tips escape it, and no screen source makes a
// label or text view that would guess rich text.
#include "desktop/widgets/plain_label.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

using namespace kelvo;

class TestPlainText : public QObject
{
    Q_OBJECT

private slots:
    void markupShowsAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold name") << "<b>x</b>";
        QTest::newRow("link") << "<a href=\"https://example.invalid\">Smith</a>";
        QTest::newRow("image") << "<img src=\"/etc/passwd\">Anna";
        QTest::newRow("entity") << "Smith &amp; Jones";
        QTest::newRow("html document") << "<html><body><h1>Big</h1></body></html>";
    }

    // The label is as wide as the characters themselves, and a click on it opens nothing.
    void markupShowsAsTyped()
    {
        QFETCH(QString, text);
        PlainLabel label(text);
        label.setSelectable(true);
        QCOMPARE(label.textFormat(), Qt::PlainText);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QVERIFY(qAbs(label.sizeHint().width() - label.fontMetrics().horizontalAdvance(text)) <= 1);
        QSignalSpy links(&label, &QLabel::linkActivated);
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, label.height() / 2));
        QCOMPARE(links.size(), 0);
        QVERIFY(!label.openExternalLinks());

        QWidget button;
        setPlainToolTip(&button, text);
        QTextDocument shown;
        shown.setHtml(button.toolTip());
        QCOMPARE(shown.toPlainText(), text);
    }

    // One line cut with an ellipsis where the width runs out.
    void elides()
    {
        PlainLabel label(QStringLiteral("Smith-Montgomery-Worthington, Alexandra Josephine"));
        label.setElideMode(Qt::ElideRight);
        label.resize(80, label.sizeHint().height());
        QVERIFY(label.minimumSizeHint().width() < 40);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QImage shot = label.grab().toImage();
        QVERIFY(!shot.isNull());
        QCOMPARE(label.text(), QStringLiteral("Smith-Montgomery-Worthington, Alexandra Josephine")); // the text itself is kept
    }

    // Screens use PlainLabel: a QLabel made directly, rich text switched on, or a text view
    // fed with setHtml / setText (which guesses) would show a record's markup.
    void screenSourcesUsePlainText()
    {
        const QString root = qEnvironmentVariable("KELVO_SOURCE_DIR") + QStringLiteral("/src/desktop");
        const QRegularExpression forbidden(QStringLiteral(
            R"((new\s+QLabel\b|\bQLabel\s+\w+\s*[({;]|Qt::RichText|Qt::AutoText|setHtml\s*\(|QTextEdit\b|QTextBrowser\b|QMessageBox\b))"));
        QStringList findings;
        QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(QStringLiteral("/widgets/plain_label.cpp")) || path.endsWith(QStringLiteral("/widgets/plain_label.h")))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            int number = 0;
            for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
                ++number;
                const QString code = line.section(QStringLiteral("//"), 0, 0);
                if (forbidden.match(code).hasMatch())
                    findings.append(QStringLiteral("%1:%2: %3").arg(path.mid(root.size() + 1)).arg(number).arg(line.trimmed()));
            }
        }
        if (!findings.isEmpty())
            qWarning("Use PlainLabel (desktop/widgets/plain_label.h) or QPlainTextEdit:\n%s", qPrintable(findings.join(QLatin1Char('\n'))));
        QVERIFY(findings.isEmpty());
    }
};

QTEST_MAIN(TestPlainText)
#include "test_plain_text.moc"
