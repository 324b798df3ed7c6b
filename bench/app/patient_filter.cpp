// The navigation column's search under load, drawn offscreen:
//   patient_filter_keystroke_ms: with 1,000 patients listed in the navigation column, one
//     keystroke in the search field until the list has been laid out and painted again; the
//     median of 50 keystrokes (typing and erasing, so that the list stays long).
#include "patient_filter.h"

#include "core/models/patient.h"
#include "core/models/user_model.h"
#include "core/providers/patient_list_providers.h"
#include "core/providers/user_stream_provider.h"
#include "desktop/features/navigation/nav_rail.h"
#include "desktop/features/navigation/patient_list_view.h"
#include "desktop/widgets/sectioned_list.h"
#include "platform/async/stream.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kelvo;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QList<Patient> thousandPatients()
{
    const QStringList last{"Smith", "Okafor", "Lindqvist", "Moreau", "Tanaka", "Alvarez", "Novak", "Brennan", "Haddad", "Kowalski"};
    const QStringList first{"Anna", "Ben", "Carla", "Dev", "Eli", "Fatima", "Gus", "Hana", "Ivan", "June"};
    const QDateTime now = QDateTime::currentDateTime();
    QList<Patient> patients;
    for (int i = 0; i < 1000; ++i) {
        PatientFields fields;
        fields.id = QStringLiteral("patient-%1").arg(i);
        fields.lastName = last[i % last.size()] + QString::number(i / 100);
        fields.firstName = first[(i / 10) % first.size()];
        fields.updatedAt = LocalDateTime::fromQDateTime(now.addSecs(-qint64(i) * 600));
        patients << Patient(fields);
    }
    return patients;
}

} // namespace

double patientFilterKeystrokeMs()
{
    StreamController<QList<Patient>> patients;
    UserModelFields physician;
    physician.uid = QStringLiteral("bench");
    physician.firstName = QStringLiteral("Bench");
    Scope scope({
        fbPatientListProvider.overrideWith([&](Ref &) { return patients.stream(); }),
        userStreamProvider.overrideWith([&](Ref &) { return Stream<UserModel>::value(UserModel(physician)); }),
    });
    QWidget window;
    scope.attachTo(&window);
    auto *rail = new NavRail(&window);
    window.resize(300, 900);
    rail->resize(300, 900);
    window.show();
    patients.add(thousandPatients());
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
    PatientListView *list = rail->patientList();
    std::fprintf(stderr, "bench: %d rows listed\n", list->model()->rowCount());

    // "a" matches most names; typing it and erasing it again keep the list long.
    std::vector<double> times;
    QElapsedTimer timer;
    bool rebuilt = false;
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, [&] { rebuilt = true; });
    for (int i = 0; i < 50; ++i) {
        rebuilt = false;
        timer.start();
        if (i % 2 == 0)
            QTest::keyClick(rail->searchField(), Qt::Key_A);
        else
            QTest::keyClick(rail->searchField(), Qt::Key_Backspace);
        // The next frame builds the list again; then it is laid out and painted.
        while (!rebuilt && timer.elapsed() < 2000)
            QCoreApplication::processEvents();
        list->list()->viewport()->repaint();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::fprintf(stderr, "bench: last list %d rows\n", list->model()->rowCount());
    return median(times);
}
