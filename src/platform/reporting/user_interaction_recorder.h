#pragma once

#include <QObject>
#include <QPointer>

namespace kelvo::reporting {

// Records the physician's clicks as breadcrumbs of the error reports: while it lives, every
// mouse-button release on a widget of the application adds "ui.click" with the widget's class
// and object name (see elementName); its text, and every key, are never recorded. A release
// that the widget passes on to its parents counts once.
class UserInteractionRecorder final : public QObject
{
    Q_OBJECT
public:
    // Watches the whole application (the QCoreApplication instance).
    explicit UserInteractionRecorder(QObject *parent = nullptr);
    ~UserInteractionRecorder() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    quint64 m_lastTimestamp = 0;
    QPointer<QObject> m_lastReceiver;
};

} // namespace kelvo::reporting
