// The application's version is the build's, as a semantic version.
#include "platform/system/app_version.h"

#include <QRegularExpression>
#include <QtTest>

class TestAppVersion : public QObject
{
    Q_OBJECT
private slots:
    void isTheBuildsSemanticVersion()
    {
        const QString version = kelvo::applicationVersion();
        // The expected string is given by the build as a macro.
        QCOMPARE(version, QStringLiteral(KELVO_EXPECTED_VERSION));
        // Three dot-separated numbers without leading zeros: "1.2.3" matches; "01.2.3" and "1.2"
        // do not.
        QVERIFY(QRegularExpression(QStringLiteral("^(0|[1-9]\\d*)\\.(0|[1-9]\\d*)\\.(0|[1-9]\\d*)$")).match(version).hasMatch());
    }
};

QTEST_MAIN(TestAppVersion)
#include "test_app_version.moc"
