#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace kelvo::localcloud {

// A patient the identification may choose: its document id and medical record number.
struct MrnCandidate
{
    QString patientId;
    QString mrn;
};

// The form in which a medical record number is compared: upper case, letters and digits only,
// with the letters OCR confuses with digits (O, I, L) read as the digits (0, 1, 1).
QString mrnKey(const QString &text);

// The candidate whose medical record number appears as a word of the screen text (alone or
// right after an "MRN" label). Numbers shorter than four characters never match. Among several
// matches the longest number wins, then the smallest patient id.
std::optional<QString> findPatientByMrn(const QString &screenText, const QList<MrnCandidate> &candidates);

class ScreenReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the text off a screenshot (PNG or JPEG bytes) with the Tesseract OCR program.
class ScreenReader
{
public:
    explicit ScreenReader(QString program = QStringLiteral("tesseract"));

    // Throws ScreenReadError when the bytes are no image or the program fails.
    QCoro::Task<QString> readText(QByteArray image) const;

private:
    QString m_program;
};

} // namespace kelvo::localcloud
