#pragma once

// The physician's shift, driven inside the real program: the login through the system browser,
// the main area, the record system taking the focus, a recorded and identified session with two
// screenshots, the note typed into the record system, and recordings without a patient that are
// named afterwards. Every press is a real one (XTest, the window manager); every wait is bounded.
// Writes a picture of each step to build/screenshots/e2e-<step>-<what>.png and prints what the
// parent program asserts (lines that begin with "e2e:").
#include "emr_standin.h"
#include "emulator_documents.h"
#include "xtest_keyboard.h"

#include "platform/log/console_log.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <stdexcept>

namespace kelvo {
class MainWindow;
}

namespace kelvo::test {

class ShiftRoad : public QObject
{
    Q_OBJECT

public:
    explicit ShiftRoad(MainWindow &window);
    ~ShiftRoad() override;

    // Runs the road; on success it prints "e2e: close WINDOW FOLDER" and leaves the closing to
    // the parent. On a failure it prints it, writes a picture and ends the program with 3.
    void run();

private:
    struct Failure : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };
    struct ProgramExiting
    {
    };

    void signIn();
    void turnCompact();
    void recordTheSession();
    void insertTheNote();
    void nameWaitingRecordings();
    QString recordWithoutPatient();
    bool openResolver();
    QWidget *resolver() const;
    void activateRecordSystem();

    // Waits and checks.
    void waitUntil(const std::function<bool()> &condition, int timeoutMs, const QString &what);
    void check(bool condition, const QString &what);
    void spin(int milliseconds);

    // The application.
    QString route() const;
    QWidget *visible(const QString &objectName, QWidget *below = nullptr) const;
    QWidget *visibleIn(QWidget *parent, const QString &objectName, bool required = true);
    QString panelLabel() const;
    void click(QWidget *widget);
    void typeText(const QString &text);
    void key(xcb_keysym_t symbol, std::initializer_list<xcb_keysym_t> modifiers = {});
    int registeredHotKeys() const;

    // The room and the cloud.
    void speak(const QString &wavPath);
    QJsonObject patient(const QString &id);
    QList<QJsonObject> tasks(const QString &patientId);
    std::optional<QJsonObject> unidentifiedPatient();
    void checkTranscript(const QString &transcript, double recordedSeconds);

    void picture(const QString &name);

    MainWindow &m_window;
    ConsoleLogCapture m_log;
    XTestKeyboard m_keyboard;
    EmulatorDocuments m_cloud;
    std::unique_ptr<EmrStandin> m_emr;
    QTemporaryDir m_sounds;
    QString m_firstSpeech;
    QString m_secondSpeech;
    QString m_step = QStringLiteral("0");
    // What the measured part of the road (the session, the note) took, less the program's fixed waits.
    double m_shiftSeconds = 0;
};

} // namespace kelvo::test
