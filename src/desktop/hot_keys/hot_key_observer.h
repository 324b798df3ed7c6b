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
// Each press prints its line first. The keys act only in the main area, where every gate passes:
// on a gate screen a press prints that it was ignored and does nothing else. The AI operations
// are read from aiRepositoryProvider at the press and started without waiting; the two note keys
// go through NoteInsertion. Control+Start first reads the route's patient record as the note keys
// do, and refuses as they do a missing record or a placeholder.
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
    void startOnCurrentPatient();
    void stopAi();
    NoteInsertion &noteInsertion();

    QWidget *m_child = nullptr;
    std::vector<std::unique_ptr<HotKeyRegistration>> m_registrations;
    std::shared_ptr<NoteInsertion> m_noteInsertion;
    WidgetRef m_ref;
};

} // namespace kelvo
