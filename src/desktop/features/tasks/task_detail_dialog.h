#pragma once

#include "core/models/ai_task.h"

#include <QDialog>
#include <QImage>

class QAbstractButton;
class QToolButton;

namespace kelvo {

class AudioPlayerWidget;
class ImageViewer;
class PlainLabel;

// The details of one task as it was when the dialog opened: its id and dates, its error, the
// recording (when this machine holds it), the transcript, the note updates and the
// screenshots; a click on a screenshot opens it zoomable in a dialog of its own.
class TaskDetailDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 800;
    static constexpr int kMaxHeight = 600;

    explicit TaskDetailDialog(const AITask &task, QWidget *parent = nullptr);

    const AITask &task() const { return m_task; }
    // The parts (tests and pictures): null when the task has none.
    AudioPlayerWidget *audioPlayer() const { return m_audio; }
    QWidget *errorBox() const { return m_errorBox; }
    PlainLabel *transcriptLabel() const { return m_transcript; }
    QList<QAbstractButton *> screenshotButtons() const { return m_screenshots; }
    QToolButton *closeButton() const { return m_close; }
    // Every text the dialog shows, in order.
    QStringList texts() const;

    // Opens the screenshot at `index` in the image dialog; returns that dialog.
    QDialog *openScreenshot(int index);

private:
    AITask m_task;
    AudioPlayerWidget *m_audio = nullptr;
    QWidget *m_errorBox = nullptr;
    PlainLabel *m_transcript = nullptr;
    QList<QAbstractButton *> m_screenshots;
    QList<QImage> m_images;
    QToolButton *m_close;
};

// Shows the zoomable picture of a screenshot: a dark dialog 10 inside `over`'s window with a
// white close button in a dark circle at its top right.
class ScreenshotDialog : public QDialog
{
    Q_OBJECT

public:
    ScreenshotDialog(const QImage &image, QWidget *over);

    ImageViewer *viewer() const { return m_viewer; }
    QToolButton *closeButton() const { return m_close; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ImageViewer *m_viewer;
    QToolButton *m_close;
};

// Opens the details of `task` as a modal dialog over `parent`'s window, not waited for; the
// dialog deletes itself when closed.
TaskDetailDialog *showTaskDetails(const AITask &task, QWidget *parent);

// A stored note-update value as plain text: a list as "[a, b]", a map as "{k: v}".
QString noteUpdateText(const firestore::Value &value);

} // namespace kelvo
