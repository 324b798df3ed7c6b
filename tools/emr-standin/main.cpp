// emr-standin --patient "Jordan Avery" --mrn 40817263 --report SOCKET
// A record system's note screen for tests and demonstrations. SOCKET is the name or path of a
// local socket server that receives one JSON line per report:
//   {"type":"ready","fields":[...],"field":"hpi","time":...}  the window has the keyboard
//   {"type":"focus","field":"ros","time":...}                 a field took the keyboard
//   {"type":"text","field":"hpi","text":"...","time":...}     a field's whole text after a change
//   {"type":"key","field":"hpi","key":"Ctrl+V","time":...}    a key press a field received
// "time" is in milliseconds since the epoch.
#include "emr_window.h"
#include "field_reporter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("emr-standin"));

    // Not "--name": Qt's X11 platform takes that option for itself.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A stand-in record system's ED note screen."));
    parser.addHelpOption();
    const QCommandLineOption name(QStringLiteral("patient"), QStringLiteral("The patient's name."), QStringLiteral("name"),
                                  QStringLiteral("Jordan Avery"));
    const QCommandLineOption mrn(QStringLiteral("mrn"), QStringLiteral("The medical record number."), QStringLiteral("mrn"),
                                 QStringLiteral("40817263"));
    const QCommandLineOption report(QStringLiteral("report"), QStringLiteral("Local socket that receives the reports."),
                                    QStringLiteral("socket"));
    parser.addOptions({name, mrn, report});
    parser.process(app);

    FieldReporter reporter(parser.value(report));
    EmrWindow window(parser.value(name), parser.value(mrn), &reporter);
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    window.resize(qMin(1200, screen.width() - 40), qMin(720, screen.height() - 60));
    window.move(screen.topLeft() + QPoint(20, 20));
    window.show();
    window.raise();
    window.activateWindow();
    return app.exec();
}
