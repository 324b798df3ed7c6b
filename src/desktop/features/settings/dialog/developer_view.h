#pragma once

#include "desktop/binding/widget_ref.h"
#include "platform/firebase/firestore/value.h"

#include <QWidget>

namespace kelvo {

class OutlinedDropdown;
class WrapListTile;

// The settings dialog's Developer tab (developer accounts only): restart the application (a
// secondary click prints the cached patients' ids and demographic field names), raise a test
// error that reaches the error hooks, and choose the AI model.
class DeveloperView : public QWidget
{
    Q_OBJECT

public:
    // The models offered, in order.
    static const QStringList kModelNames;

    explicit DeveloperView(QWidget *parent = nullptr);

    WrapListTile *restartTile() const { return m_restart; }
    WrapListTile *testErrorTile() const { return m_testError; }
    WrapListTile *modelTile() const { return m_model; }
    OutlinedDropdown *modelDropdown() const { return m_models; }

    // The console lines of the demographics cache: how many patients, then one line per patient
    // id with its field names (never their values).
    static QStringList demographicsLines(const QMap<QString, firestore::Map> &demographics);

private:
    void build();
    void restart();
    void printDemographics();
    void chooseModel(const QString &name);

    OutlinedDropdown *m_models;
    WrapListTile *m_restart;
    WrapListTile *m_testError;
    WrapListTile *m_model;
    WidgetRef m_ref;
};

} // namespace kelvo
