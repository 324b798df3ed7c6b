#pragma once

#include "core/models/patient.h"
#include "desktop/binding/widget_ref.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kelvo {

// The demographics editor: six fields filled once from the record as it stood when the dialog
// opened (last name, first name, MRN, birthdate, phone, PCP), "Cancel" and "Save". Save needs
// a first or a last name; it writes both names as trimmed texts and the other four trimmed, or
// null when empty, then closes. A failed save says so and keeps the values for another try.
class EditDemographicsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EditDemographicsDialog(Patient patient, QWidget *parent = nullptr);

    const Patient &patient() const { return m_patient; }
    bool isSaving() const { return m_saving; }

    QLineEdit *lastName() const { return m_lastName; }
    QLineEdit *firstName() const { return m_firstName; }
    QLineEdit *mrn() const { return m_mrn; }
    QLineEdit *birthdate() const { return m_birthdate; }
    QLineEdit *phone() const { return m_phone; }
    QLineEdit *pcp() const { return m_pcp; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }

    // The map Save writes, from the fields as they are.
    firestore::Map changes() const;

private:
    void save();
    void setSaving(bool saving);
    QCoro::Task<> saveAndClose(firestore::Map changes);
    QLineEdit *addField(const QString &label, const std::optional<QString> &value, const QString &hint = QString());

    Patient m_patient;
    QWidget *m_fields;
    QLineEdit *m_lastName;
    QLineEdit *m_firstName;
    QLineEdit *m_mrn;
    QLineEdit *m_birthdate;
    QLineEdit *m_phone;
    QLineEdit *m_pcp;
    QPushButton *m_cancel;
    QPushButton *m_save;
    bool m_saving = false;
    WidgetRef m_ref;
};

} // namespace kelvo
