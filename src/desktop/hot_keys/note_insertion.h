#pragma once

#include "core/models/patient.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace kelvo {

class Scope;

// The two keys that type the current patient's note into the record system: Insert Note walks
// the physician's insertion sequence, Control+Insert pastes the whole note. Each press reads the
// router, the patient and the preferences of the root scope at that moment.
//
// A press types nothing when there is no patient on the current route, when the record is the
// empty one or an unidentified placeholder, when it does not arrive within patientRecordWait, or
// when Kelvo's own window has the keyboard focus (the note would land in Kelvo's own fields). The
// patient is marked completed, and the router returns to /0, only after the whole sequence ran;
// a sequence that failed part-way is printed and shown and leaves the patient open. While one
// sequence runs, a second press of either key is ignored, so two never interleave.
class NoteInsertion final : public std::enable_shared_from_this<NoteInsertion>
{
public:
    explicit NoteInsertion(Scope &scope);

    // What the two keys do (after their console line). Refusals and failures are printed and
    // shown here; neither task throws.
    QCoro::Task<> insertNote();
    QCoro::Task<> pasteWholeNote();

    bool isRunning() const { return m_running; }

private:
    enum class Kind { Sequence, WholeNote };

    QCoro::Task<> run(Kind kind);
    // The patient to type, or none after the refusal was printed and shown.
    QCoro::Task<std::optional<Patient>> patientToType(QString patientId);
    QCoro::Task<> type(Kind kind, Patient patient);
    void refuse(const QString &line, const QString &message) const;

    Scope &m_scope;
    bool m_running = false;
};

} // namespace kelvo
