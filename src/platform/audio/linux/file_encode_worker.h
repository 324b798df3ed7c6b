#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace kelvo {

class AacFileSink;

// Runs a file recording's encoding and writing on the recorder's encode thread, so that the UI
// thread only hands over captured buffers. Methods are called through queued invocations, in
// order; results come back as signals.
class FileEncodeWorker : public QObject
{
    Q_OBJECT
public:
    FileEncodeWorker();
    ~FileEncodeWorker() override;

    // Takes the writer of a new recording.
    void begin(AacFileSink *writer);
    void encode(const QByteArray &pcm);
    // Completes the file (or removes it after a write failure) and reports with `finished`.
    void finish();

Q_SIGNALS:
    // Writing failed; the recording cannot be completed and its file was removed.
    void failed(const QString &message);
    // The recording is over: `error` is empty when its file is complete.
    void finished(const QString &error);

private:
    void fail(const QString &message);

    std::unique_ptr<AacFileSink> m_writer;
    QString m_error;
};

} // namespace kelvo
