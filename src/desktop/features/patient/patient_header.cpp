/*
 * Builds the patient header row: name and MRN on the left, then the edit button, the camera button
 * and recording avatar, and the "Start Patient" button. The owner sets the public std::function
 * callbacks, and clicks and taps reach them through call(), which skips unset ones. setPatient()
 * fills the values and picks which session controls show. The theme follower recolors the labels
 * and rebuilds the edit icon.
 */
#include "desktop/features/patient/patient_header.h"

#include "core/theme/theme_kind.h"
#include "desktop/features/recording_indicators/camera_button.h"
#include "desktop/features/recording_indicators/recording_avatar.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/tap_gestures.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {

constexpr int kLabelPixels = 16;
constexpr int kValuePixels = 14;

// Calling an empty std::function throws, so handlers that were never assigned are skipped.
void call(const std::function<void()> &handler)
{
    if (handler)
        handler();
}

} // namespace

PatientHeader::PatientHeader(QWidget *parent)
    : QWidget(parent)
    , m_nameLabel(new PlainLabel(QStringLiteral("Name:"), this))
    , m_nameValue(new PlainLabel(this))
    , m_mrnLabel(new PlainLabel(QStringLiteral("MRN:"), this))
    , m_mrnValue(new PlainLabel(this))
    , m_edit(new QToolButton(this))
    , m_camera(new CameraButton(this))
    , m_avatar(new RecordingAvatar(this))
    , m_start(new QPushButton(QStringLiteral("Start Patient"), this))
{
    setObjectName(QStringLiteral("patientHeader"));
    // Labels use weight 500, and values below use 400.
    for (PlainLabel *label : {m_nameLabel, m_mrnLabel})
        label->setTextStyle(kLabelPixels, 500);
    for (PlainLabel *value : {m_nameValue, m_mrnValue}) {
        value->setTextStyle(kValuePixels, 400);
        // The two values get distinct object names so they can be found apart.
        value->setObjectName(value == m_nameValue ? QStringLiteral("patientName") : QStringLiteral("patientMrn"));
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    nameRow->addWidget(m_nameLabel);
    // Stretch 1 hands the spare width to the value, so the label keeps its natural width.
    nameRow->addWidget(m_nameValue, 1);
    auto *mrnRow = new QHBoxLayout;
    mrnRow->setSpacing(0);
    mrnRow->addWidget(m_mrnLabel);
    mrnRow->addWidget(m_mrnValue, 1);
    names->addLayout(nameRow);
    names->addLayout(mrnRow);
    // The names column takes the free width, which pushes the buttons to the right edge.
    row->addLayout(names, 1);

    m_edit->setObjectName(QStringLiteral("editDemographicsButton"));
    m_edit->setToolTip(QStringLiteral("Edit demographics"));
    m_edit->setAutoRaise(true);
    m_edit->setIconSize(QSize(24, 24));
    m_edit->setFixedSize(40, 40);
    m_edit->setCursor(Qt::PointingHandCursor);
    connect(m_edit, &QToolButton::clicked, this, [this] { call(onEdit); });
    row->addWidget(m_edit);

    row->addWidget(m_camera);
    m_avatar->setCursor(Qt::PointingHandCursor);
    // Tap and secondary long press on the avatar go to their own callbacks.
    TapGestures *gestures = TapGestures::attach(m_avatar);
    gestures->onTap = [this] { call(onAvatarTap); };
    gestures->onSecondaryLongPress = [this] { call(onAvatarSecondaryLongPress); };
    row->addWidget(m_avatar);

    m_start->setObjectName(QStringLiteral("startPatientButton"));
    m_start->setProperty(themekind::property, themekind::filledButton);
    m_start->setCursor(Qt::PointingHandCursor);
    connect(m_start, &QPushButton::clicked, this, [this] { call(onStartPatient); });
    row->addWidget(m_start);

    ThemeFollower::attach(this, [this] {
        const ColorScheme &c = activeTheme().colors;
        for (PlainLabel *label : {m_nameLabel, m_nameValue, m_mrnLabel, m_mrnValue})
            setTextColor(label, c.onSurface);
        // The icon is drawn in a theme color, so each theme change builds it again.
        m_edit->setIcon(materialicon::icon(QStringLiteral("edit"), c.onSurfaceVariant));
    });
}

void PatientHeader::setPatient(const Patient &patient, bool aiSessionSet)
{
    m_nameValue->setText(patient.name());
    // A patient without an MRN shows an empty value.
    m_mrnValue->setText(patient.mrn().value_or(QString()));
    // Either the camera and avatar or "Start Patient" is visible, never both.
    m_camera->setVisible(aiSessionSet);
    m_avatar->setVisible(aiSessionSet);
    m_start->setVisible(!aiSessionSet);
}

} // namespace kelvo
