/*
 * Matches OCR text from a screenshot to a patient by medical record number, and runs Tesseract to
 * get that text. Screen words and candidate numbers both pass through mrnKey, so case, punctuation
 * and O/I/L misreadings do not block a match. findPatientByMrn then looks for exact whole-word
 * keys. ScreenReader writes the image as a temporary PNG and returns Tesseract's stdout.
 */
#include "mrn_reader.h"

#include "child_process.h"

#include <QCoro/QCoroProcess>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>

namespace kelvo::localcloud {

// Example: "mrn: 0l-2O4" becomes "MRN01204". Any character outside A–Z and 0–9 after upper-casing,
// including non-ASCII letters, is dropped.
QString mrnKey(const QString &text)
{
    QString key;
    key.reserve(text.size());
    for (const QChar c : text.toUpper()) {
        if (c == QLatin1Char('O'))
            key += QLatin1Char('0');
        else if (c == QLatin1Char('I') || c == QLatin1Char('L'))
            key += QLatin1Char('1');
        else if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            key += c;
    }
    return key;
}

std::optional<QString> findPatientByMrn(const QString &screenText, const QList<MrnCandidate> &candidates)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString label = mrnKey(QStringLiteral("MRN"));
    QSet<QString> words;
    for (const QString &word : screenText.split(blanks, Qt::SkipEmptyParts)) {
        const QString key = mrnKey(word);
        words.insert(key);
        // A word like "MRN:12345" keys to "MRN12345", so "12345" is added as well to match a
        // number written right after the label.
        if (key.startsWith(label))
            words.insert(key.mid(label.size()));
    }
    std::optional<MrnCandidate> best;
    for (const MrnCandidate &candidate : candidates) {
        const QString key = mrnKey(candidate.mrn);
        // Keys shorter than four characters never match, which keeps short numbers from matching
        // stray screen words.
        if (key.size() < 4 || !words.contains(key))
            continue;
        const qsizetype bestSize = best ? mrnKey(best->mrn).size() : -1;
        // The longer key wins; at equal length, the patient id that compares smaller wins, so the
        // result does not depend on candidate order.
        if (!best || key.size() > bestSize || (key.size() == bestSize && candidate.patientId < best->patientId))
            best = candidate;
    }
    if (!best)
        return std::nullopt;
    return best->patientId;
}

ScreenReader::ScreenReader(QString program)
    : m_program(std::move(program))
{
}

QCoro::Task<QString> ScreenReader::readText(QByteArray image) const
{
    const QImage decoded = QImage::fromData(image);
    if (decoded.isNull())
        throw ScreenReadError("the screenshot is not an image");
    // Tesseract reads small type better when it is larger.
    const QImage prepared = decoded.width() < 1600 ? decoded.scaledToWidth(decoded.width() * 2, Qt::SmoothTransformation)
                                                   : decoded;
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("kelvo-localcloud-screen-XXXXXX.png")));
    if (!file.open() || !prepared.save(&file, "PNG") || !file.flush())
        throw ScreenReadError("cannot write the screenshot for OCR");
    file.close();

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Limits Tesseract's OpenMP threading to one thread.
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    endWithLocalCloud(process);
    process.setProgram(m_program);
    // The output base "stdout" makes Tesseract print the text instead of writing a file; page
    // segmentation mode 11 looks for sparse text anywhere on the image.
    process.setArguments({file.fileName(), QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("11")});
    const bool started = co_await qCoro(process).start();
    if (!started)
        throw ScreenReadError("cannot start " + m_program.toStdString() + ": " + process.errorString().toStdString());
    const bool finished = co_await qCoro(process).waitForFinished(std::chrono::seconds(60));
    // A timeout, crash or non-zero exit kills the process and throws with its trimmed stderr.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        throw ScreenReadError("OCR failed: " + QString::fromLocal8Bit(process.readAllStandardError()).trimmed().toStdString());
    }
    co_return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace kelvo::localcloud
