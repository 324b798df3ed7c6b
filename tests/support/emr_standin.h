#pragma once

// The stand-in record system (tools/emr-standin) as a separate process, and the reader of its
// reports: what each field holds, which field has the keyboard, and the keys the fields got.
#include <QList>
#include <QLocalServer>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QString>

#include <functional>
#include <memory>

namespace kelvo::test {

class EmrStandin : public QObject
{
    Q_OBJECT

public:
    // One report of the stand-in; `time` is its clock, in ms since the epoch.
    struct Report
    {
        QString type;  // "ready", "focus", "text" or "key"
        QString field;
        QString text;  // "text": the field's whole text
        QString key;   // "key": the key as Qt writes it ("Tab", "Return", "Ctrl+V")
        qint64 time = 0;
    };

    explicit EmrStandin(QString patientName = QStringLiteral("Jordan Avery"), QString mrn = QStringLiteral("40817263"));
    ~EmrStandin() override;

    // Starts the program and waits until its first field has the keyboard. False, with
    // errorString(), when it did not get there in time.
    bool start(int timeoutMs = 20000);
    QString errorString() const { return m_error; }

    // The fields in Tab order ("hpi", "ros", "physicalExam", "procedures", "edCourse",
    // "reassessment", "assessmentAndPlan").
    QStringList fields() const { return m_fields; }
    QString fieldText(const QString &field) const { return m_texts.value(field); }
    QString focusedField() const { return m_focus; }
    const QList<Report> &reports() const { return m_reports; }
    // "field:key" for each key report, in order.
    QStringList keys() const;
    void clearReports() { m_reports.clear(); }

    // Runs the event loop until the condition holds; false on time-out.
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);
    bool waitForText(const QString &field, const QString &text, int timeoutMs = 5000);
    bool waitForFocus(const QString &field, int timeoutMs = 5000);

    qint64 processId() const { return m_process.processId(); }

signals:
    void reported(const Report &report);

private:
    void readReports();

    QString m_name;
    QString m_mrn;
    QLocalServer m_server;
    QProcess m_process;
    QLocalSocket *m_socket = nullptr;
    QByteArray m_buffer;
    QList<Report> m_reports;
    QMap<QString, QString> m_texts;
    QStringList m_fields;
    QString m_focus;
    bool m_ready = false;
    QString m_error;
};

} // namespace kelvo::test
