#pragma once

#include "desktop/binding/widget_ref.h"
#include "platform/input/physical_key.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace kelvo {

class HotKeyRegistration;
class NoteInsertion;

// Keeps the eight system-wide hot keys registered while it lives, and shows its child (the
// router's view) unchanged. The keys come from the three settings Start, End and Insert Note,
// each alone, with Control and with Shift; every change of one of the settings releases all
// eight and registers them again, HotKeyRegistration::registrationDelay after.
//
// Each press prints its line first. The keys act in the main area, where every gate passes; on a
// gate screen (the connection lost, signed out, ...) a press prints that it was ignored and does
// nothing else, except the two stops (End, Control+End) while an AI session records, starts or
// runs: a recording never runs on out of the physician's reach. The AI operations are read from
// aiRepositoryProvider at the press and started without waiting; the two note keys go through
// NoteInsertion. Control+Start first takes the route's patient record as the state already holds
// it (patientProvider, which the patient view watches), waiting for it only while it has not
// arrived, and refuses as the note keys do a missing record or a placeholder.
class HotKeyObserver : public QWidget
{
    Q_OBJECT

public:
    // One of the eight registrations: its combination, its console line and its action.
    struct Binding
    {
        HotKeyDefinition definition;
        QString line;
        std::function<void()> action;
        // A stop of the AI session, heard on every route while a session is under way.
        bool stopsSession = false;
    };

    explicit HotKeyObserver(QWidget *parent = nullptr);
    ~HotKeyObserver() override;

    // Shows `child` in the observer's whole area; the observer takes it over.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    // The eight combinations for the three keys, in the order they are registered.
    static QList<HotKeyDefinition> definitions(PhysicalKey start, PhysicalKey end, PhysicalKey insert);

private:
    void build();
    QList<Binding> bindings(PhysicalKey start, PhysicalKey end, PhysicalKey insert);
    void press(const Binding &binding);
    // Whether an AI session records, is starting or runs on a patient.
    bool sessionUnderWay();
    void startOnCurrentPatient();
    void stopAi();
    NoteInsertion &noteInsertion();

    QWidget *m_child = nullptr;
    std::vector<std::unique_ptr<HotKeyRegistration>> m_registrations;
    std::shared_ptr<NoteInsertion> m_noteInsertion;
    WidgetRef m_ref;
};

} // namespace kelvo
