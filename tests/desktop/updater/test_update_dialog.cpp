// The self-updater's dialog for a newer, an equal and an unreadable version: its texts and
// buttons, the download page opened in the browser (never a download), and its pictures in the
// light and the dark theme (build/screenshots/update_dialog_*.png).

#include "desktop/updater/update_dialog.h"
#include "desktop/updater/update_dialog_prompt.h"

#include "platform/system/url_opener.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace kelvo;
using Kind = UpdateCheckOutcome::Kind;

// Registration lets both enums be used as QTest data columns.
Q_DECLARE_METATYPE(kelvo::UpdateCheckOutcome::Kind)
Q_DECLARE_METATYPE(kelvo::Brightness)

namespace {

// Plays the browser: keeps what it was asked to open.
class RecordingUrlOpener final : public UrlOpener
{
public:
    // Claims only https addresses as openable.
    bool canOpen(const QUrl &url) const override { return url.scheme() == QLatin1String("https"); }
    QCoro::Task<bool> open(const QUrl &url) override
    {
        // Records the address instead of starting a browser and reports success at once.
        opened.append(url);
        co_return true;
    }
    QList<QUrl> opened;
};

// The running version is fixed at "1.4.2" for every outcome; only UpdateAvailable gets a download
// page, so other kinds carry an empty URL.
UpdateCheckOutcome outcome(Kind kind, const QString &offered)
{
    UpdateCheckOutcome made;
    made.kind = kind;
    made.runningVersion = QStringLiteral("1.4.2");
    made.offeredVersion = offered;
    if (kind == Kind::UpdateAvailable)
        made.downloadPage = QUrl(QStringLiteral("https://kelvo.ai/download/linux"));
    return made;
}

void savePicture(QWidget &widget, const QString &name)
{
    // Pictures go under the folder named by KELVO_BINARY_DIR plus "/screenshots", or under the
    // working directory when the variable is unset.
    const QString folder = qEnvironmentVariable("KELVO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    // mkpath creates any missing parent folders and also succeeds when the folder already exists.
    QDir().mkpath(folder);
    // A failed save ends only this helper and marks the running test as failed.
    QVERIFY(widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

} // namespace

class TestUpdateDialog : public QObject
{
    Q_OBJECT

    RecordingUrlOpener m_opener;

private slots:
    void init()
    {
        // One opener serves every test function, so its record is cleared and it is installed
        // afresh as the global opener before each test.
        m_opener.opened.clear();
        UrlOpener::setInstance(&m_opener);
    }
    void cleanup() { UrlOpener::setInstance(nullptr); }

    void showsOutcome_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("closeLabel");
        QTest::addColumn<QString>("picture");

        const QString newer = QStringLiteral("Kelvo 1.5.0 is available; you have 1.4.2. Open the download page to get the new "
                                             "version, then install it.");
        const QString unreadable = QStringLiteral("Kelvo could not read the version the update server offers. Try again later.");
        // Three outcomes in two themes give six rows, plus the unreachable row in the light theme
        // only.
        for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            const QString theme = brightness == Brightness::Light ? QStringLiteral("light") : QStringLiteral("dark");
            QTest::addRow("newer, %s", qPrintable(theme))
                << Kind::UpdateAvailable << "1.5.0" << brightness << "A new version of Kelvo is available" << newer << "Later"
                << "update_dialog_newer_" + theme;
            QTest::addRow("equal, %s", qPrintable(theme))
                << Kind::UpToDate << "1.4.2" << brightness << "Kelvo is up to date"
                << "Kelvo 1.4.2 is the newest version available." << "OK" << "update_dialog_equal_" + theme;
            // The offered "1.5" does not appear in the expected message, which names no version.
            QTest::addRow("unreadable, %s", qPrintable(theme))
                << Kind::FeedUnreadable << "1.5" << brightness << "Update check failed" << unreadable << "OK"
                << "update_dialog_unreadable_" + theme;
        }
        QTest::newRow("unreachable") << Kind::FeedUnreachable << "" << Brightness::Light << "Update check failed"
                                     << "Kelvo could not reach the update server. Check the internet connection and try again later."
                                     << "OK" << "update_dialog_unreachable_light";
    }
    void showsOutcome()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, offered);
        QFETCH(Brightness, brightness);
        QFETCH(QString, heading);
        QFETCH(QString, message);
        QFETCH(QString, closeLabel);
        QFETCH(QString, picture);

        const AppTheme theme = buildAppTheme(brightness);
        // The theme is handed to the dialog directly rather than applied globally.
        UpdateDialog dialog(outcome(kind, offered), theme);
        dialog.show();
        // Waiting until the window is exposed makes the geometry and the grab reflect the laid-out
        // dialog.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), "Software Update");
        QCOMPARE(dialog.heading(), heading);
        QCOMPARE(dialog.message(), message);
        QCOMPARE(dialog.closeButton()->text(), closeLabel);
        // A download button exists only for UpdateAvailable; every other outcome has just the
        // close button, which is then the default.
        QCOMPARE(dialog.downloadButton() != nullptr, kind == Kind::UpdateAvailable);
        if (dialog.downloadButton()) {
            QCOMPARE(dialog.downloadButton()->text(), "Open Download Page");
            QVERIFY(dialog.downloadButton()->isDefault());
            // The two buttons stand on one line, at the right, the action last.
            QCOMPARE(dialog.downloadButton()->y(), dialog.closeButton()->y());
            QVERIFY(dialog.downloadButton()->x() > dialog.closeButton()->x());
        } else {
            QVERIFY(dialog.closeButton()->isDefault());
        }
        QCOMPARE(dialog.closeButton()->height(), theme.metrics.filledButton.minimumHeight);
        QVERIFY(dialog.width() >= 460 && dialog.width() <= 520);
        const QImage image = dialog.grab().toImage();
        // The pixel near the corner checks that the dialog paints the theme's surface as its
        // background.
        QCOMPARE(image.pixelColor(4, 4), theme.colors.surface);
        // The texts stand out from the surface in both themes.
        const auto inkOf = [&image](QWidget *label) {
            // Starting at the extremes lets the first sampled pixel set both bounds.
            int darkest = 255;
            int lightest = 0;
            // The label's rectangle is mapped into dialog coordinates because the image is a grab
            // of the whole dialog.
            const QRect area(label->mapTo(label->window(), QPoint(0, 0)), label->size());
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); x += 2) {
                    darkest = qMin(darkest, image.pixelColor(x, y).lightness());
                    lightest = qMax(lightest, image.pixelColor(x, y).lightness());
                }
            // Contrast as the spread of lightness from 0 to 255; black text on white gives 255.
            return lightest - darkest;
        };
        for (QLabel *label : dialog.findChildren<QLabel *>())
            QVERIFY2(inkOf(label) > 120, qPrintable(label->text()));
        savePicture(dialog, picture);
    }

    // "Open Download Page" hands the enclosure's page to the browser and closes the dialog;
    // "Later" opens nothing.
    void opensDownloadPage()
    {
        UpdateDialog dialog(outcome(Kind::UpdateAvailable, "1.5.0"), buildAppTheme(Brightness::Light));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(dialog.downloadButton(), Qt::LeftButton);
        // QTRY waits because open is a coroutine whose recording may land after the click returns.
        QTRY_COMPARE(m_opener.opened, QList<QUrl>{QUrl("https://kelvo.ai/download/linux")});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());

        UpdateDialog later(outcome(Kind::UpdateAvailable, "1.5.0"), buildAppTheme(Brightness::Light));
        later.show();
        QVERIFY(QTest::qWaitForWindowExposed(&later));
        QTest::mouseClick(later.closeButton(), Qt::LeftButton);
        QVERIFY(!later.isVisible());
        // Still one entry, so the click on Later opened nothing.
        QCOMPARE(m_opener.opened.size(), 1);
    }

    // The prompt shows a dialog of its own, in the theme in force, deleted when closed.
    void promptShowsDialog()
    {
        // The dark theme is applied globally first, so the prompt's dialog should take it up on
        // its own.
        applyTheme(buildAppTheme(Brightness::Dark));
        UpdateDialogPrompt prompt;
        prompt.show(outcome(Kind::UpdateAvailable, "2.0.0"));
        UpdateDialog *shown = nullptr;
        // The dialog may not become the active window on every platform, so a scan of the visible
        // top-level widgets serves as a second way to find it.
        QTRY_VERIFY((shown = qobject_cast<UpdateDialog *>(QApplication::activeWindow())) != nullptr
                    || [&] {
                           for (QWidget *widget : QApplication::topLevelWidgets())
                               if (auto *dialog = qobject_cast<UpdateDialog *>(widget); dialog && dialog->isVisible())
                                   shown = dialog;
                           return shown != nullptr;
                       }());
        QVERIFY(shown->message().startsWith("Kelvo 2.0.0 is available"));
        QCOMPARE(shown->palette().color(QPalette::Window), buildAppTheme(Brightness::Dark).palette.color(QPalette::Window));
        // The guarded pointer turns null once the dialog is deleted.
        QPointer<UpdateDialog> guard(shown);
        shown->close();
        // Deletion can be deferred past close, so the check is retried.
        QTRY_VERIFY(guard.isNull());
        // Restores the light theme for the tests that follow.
        applyTheme(buildAppTheme(Brightness::Light));
    }
};

QTEST_MAIN(TestUpdateDialog)
#include "test_update_dialog.moc"
