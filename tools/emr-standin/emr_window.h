#pragma once

#include <QList>
#include <QTimer>
#include <QWidget>

class FieldReporter;
class QPlainTextEdit;

// The record system's note screen: a patient banner with the name and the medical record
// number in large type, and an ED provider note template whose fields follow the default
// note-insertion order. Tab moves to the next field, Return starts a new line.
class EmrWindow : public QWidget
{
    Q_OBJECT

public:
    struct Field
    {
        QString key;   // the name in reports: "hpi", "ros", ...
        QString label; // the heading on screen
    };
    // The fields in Tab order.
    static const QList<Field> &fields();

    EmrWindow(const QString &patientName, const QString &mrn, FieldReporter *reporter, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildBanner(const QString &patientName, const QString &mrn);
    QWidget *buildNavigation();
    QWidget *buildNote();
    QString fieldKey(const QObject *object) const;
    void focusChanged(QWidget *now);
    void reportReadyOrActivate();

    FieldReporter *m_reporter;
    QList<QPlainTextEdit *> m_editors;
    bool m_readyReported = false;
    QTimer m_activation;
};
