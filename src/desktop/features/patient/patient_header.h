#pragma once

#include "core/models/patient.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QToolButton;

namespace kelvo {

class CameraButton;
class PlainLabel;
class RecordingAvatar;

// The patient view's header bar. Left: "Name:" and "MRN:" with the record's values. Right: the
// demographics editor's button, then either the running AI session's camera button and
// recording avatar, or "Start Patient".
class PatientHeader : public QWidget
{
    Q_OBJECT

public:
    explicit PatientHeader(QWidget *parent = nullptr);

    std::function<void()> onEdit;
    std::function<void()> onStartPatient;
    std::function<void()> onAvatarTap;
    std::function<void()> onAvatarSecondaryLongPress;

    void setPatient(const Patient &patient, bool aiSessionSet);

    PlainLabel *nameValue() const { return m_nameValue; }
    PlainLabel *mrnValue() const { return m_mrnValue; }
    QToolButton *editButton() const { return m_edit; }
    QPushButton *startButton() const { return m_start; }
    CameraButton *cameraButton() const { return m_camera; }
    RecordingAvatar *avatar() const { return m_avatar; }

private:
    PlainLabel *m_nameLabel;
    PlainLabel *m_nameValue;
    PlainLabel *m_mrnLabel;
    PlainLabel *m_mrnValue;
    QToolButton *m_edit;
    CameraButton *m_camera;
    RecordingAvatar *m_avatar;
    QPushButton *m_start;
};

} // namespace kelvo
