/*
 * Builds a modal form for a patient's demographics and writes the edited values to storage. The
 * constructor lays out six caption-and-field pairs through addField, each filled from the Patient
 * copy taken at construction, and hands a colouring callback to ThemeFollower. Clicking Save
 * checks the names, disables both buttons through setSaving and starts saveAndClose detached. That
 * coroutine awaits the repository's updatePatient and then either accepts the dialog, or logs the
 * failure, shows a snackbar message and enables the buttons again. changes() is the one place
 * where the fields become the map that is written.
 */
#include "desktop/features/patient/edit_demographics_dialog.h"

#include "core/providers/snackbar_provider.h"
#include "core/providers/storage_repository_provider.h"
#include "core/theme/theme_color.h"
#include "core/theme/theme_kind.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/plain_label.h"
#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {

constexpr int kWidth = 400;

// A blank or whitespace-only field becomes an explicit null in the map instead of an empty string.
firestore::Value textOrNull(const QLineEdit *field)
{
    const QString text = field->text().trimmed();
    return text.isEmpty() ? firestore::Value(nullptr) : firestore::Value(text);
}

// The repository, id and map are taken by value, so they live in the coroutine frame across the
// await; the returned document reference is discarded.
QCoro::Task<> writeDemographics(std::shared_ptr<FirebaseStorageRepository> repository, QString patientId, firestore::Map changes)
{
    QCoro::Task<firestore::DocumentReference> write = repository->updatePatient(patientId, changes);
    co_await std::move(write);
}

} // namespace

EditDemographicsDialog::EditDemographicsDialog(Patient patient, QWidget *parent)
    : QDialog(parent)
    , m_patient(std::move(patient))
    , m_fields(new QWidget)
    , m_lastName(nullptr)
    , m_firstName(nullptr)
    , m_mrn(nullptr)
    , m_birthdate(nullptr)
    , m_phone(nullptr)
    , m_pcp(nullptr)
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_save(new QPushButton(QStringLiteral("Save"), this))
    , m_ref(this)
{
    setObjectName(QStringLiteral("editDemographicsDialog"));
    setWindowTitle(QStringLiteral("Edit demographics"));
    setModal(true);
    setFixedWidth(kWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(16);
    auto *title = new PlainLabel(QStringLiteral("Edit demographics"), this);
    title->setTextStyle(22, 400);
    column->addWidget(title);

    // This layout has to be installed before any addField call, because addField finds it through
    // m_fields->layout().
    auto *fieldColumn = new QVBoxLayout(m_fields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(10);
    // The order of these calls sets the order of the fields on screen.
    m_lastName = addField(QStringLiteral("Last name"), m_patient.lastName());
    m_firstName = addField(QStringLiteral("First name"), m_patient.firstName());
    m_mrn = addField(QStringLiteral("MRN"), m_patient.mrn());
    m_birthdate = addField(QStringLiteral("Birthdate"), m_patient.birthdate(), QStringLiteral("YYYY-MM-DD"));
    m_phone = addField(QStringLiteral("Phone"), m_patient.phone());
    m_pcp = addField(QStringLiteral("PCP"), m_patient.pcp());
    column->addWidget(m_fields, 1);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    m_cancel->setObjectName(QStringLiteral("cancelDemographicsButton"));
    m_cancel->setProperty(themekind::property, themekind::outlinedButton);
    m_save->setObjectName(QStringLiteral("saveDemographicsButton"));
    m_save->setProperty(themekind::property, themekind::filledButton);
    // As the default button, Save is pressed when Enter is hit in a field.
    m_save->setDefault(true);
    actions->addWidget(m_cancel);
    actions->addWidget(m_save);
    column->addLayout(actions);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &EditDemographicsDialog::save);

    // The title is a direct child of the dialog rather than of m_fields, so it is coloured
    // separately from the captions found by the loop below.
    ThemeFollower::attach(this, [this, title] {
        const ColorScheme &c = activeTheme().colors;
        setTextColor(title, c.onSurface);
        // On focus the border grows by 1 px and the padding shrinks by 1 px, so the text does not
        // shift.
        setStyleSheet(QStringLiteral("#editDemographicsDialog { background: %1; }"
                                     "QLineEdit { border: 1px solid %2; border-radius: 4px; padding: 6px 8px;"
                                     " background: %1; color: %3; font-size: 14px; }"
                                     "QLineEdit:focus { border: 2px solid %4; padding: 5px 7px; }")
                          .arg(styleSheetColor(c.surfaceContainerHigh), styleSheetColor(c.outline), styleSheetColor(c.onSurface),
                               styleSheetColor(c.primary)));
        for (PlainLabel *label : m_fields->findChildren<PlainLabel *>())
            setTextColor(label, c.onSurfaceVariant);
    });
}

QLineEdit *EditDemographicsDialog::addField(const QString &label, const std::optional<QString> &value, const QString &hint)
{
    auto *caption = new PlainLabel(label, m_fields);
    caption->setTextStyle(12, 400);
    auto *field = new QLineEdit(value.value_or(QString()), m_fields);
    // The object name is the caption text, for example "MRN", which lets each field be found by
    // its label.
    field->setObjectName(label);
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    // The static_cast relies on m_fields having been given a QVBoxLayout in the constructor.
    auto *layout = static_cast<QVBoxLayout *>(m_fields->layout());
    auto *pair = new QVBoxLayout;
    pair->setSpacing(3);
    pair->addWidget(caption);
    pair->addWidget(field);
    layout->addLayout(pair);
    return field;
}

firestore::Map EditDemographicsDialog::changes() const
{
    // Both names are always written as strings, even when empty, since save() requires only one of
    // them. For example, first name "  Ann " becomes "Ann", an empty last name becomes "", and an
    // empty phone becomes null.
    return {
        {QStringLiteral("firstName"), firestore::Value(m_firstName->text().trimmed())},
        {QStringLiteral("lastName"), firestore::Value(m_lastName->text().trimmed())},
        {QStringLiteral("mrn"), textOrNull(m_mrn)},
        {QStringLiteral("birthdate"), textOrNull(m_birthdate)},
        {QStringLiteral("phone"), textOrNull(m_phone)},
        {QStringLiteral("pcp"), textOrNull(m_pcp)},
    };
}

void EditDemographicsDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_cancel->setEnabled(!saving);
    m_save->setEnabled(!saving);
}

void EditDemographicsDialog::save()
{
    // A second click while a write is pending is ignored.
    if (m_saving)
        return;
    if (m_firstName->text().trimmed().isEmpty() && m_lastName->text().trimmed().isEmpty()) {
        m_ref.read(snackbarMessageProvider)->setMessage(QStringLiteral("Enter at least a first or last name."));
        return;
    }
    setSaving(true);
    // The map is built now, before the coroutine starts, so edits made after the click do not
    // reach the write.
    runDetached(saveAndClose(changes()));
}

QCoro::Task<> EditDemographicsDialog::saveAndClose(firestore::Map changes)
{
    // The guard tells whether the dialog still exists after the await.
    auto alive = m_ref.guard();
    // Read before the await, so the failure message can still be shown if the dialog is destroyed
    // in the meantime.
    const std::shared_ptr<SnackbarMessenger> snackbar = m_ref.read(snackbarMessageProvider);
    QString failure;
    bool failed = false;
    // Any exception from the write is caught and turned into text, so none leaves the detached
    // task.
    try {
        QCoro::Task<> write = writeDemographics(m_ref.read(storageRepositoryProvider), m_patient.id(), changes);
        co_await std::move(write);
    } catch (...) {
        failure = describeException(std::current_exception());
        failed = true;
    }
    if (!failed) {
        if (alive)
            accept(); // the saving flag stays: the dialog is done
        co_return;
    }
    consoleLog(QStringLiteral("[EditDemographics] failed to save: ") + failure);
    snackbar->setMessage(QStringLiteral("Failed to save demographics."));
    // After a failure the buttons come back and the fields keep their text for another try, but
    // only if the dialog still exists.
    if (alive)
        setSaving(false);
}

} // namespace kelvo
