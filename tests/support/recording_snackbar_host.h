#pragma once

#include "core/services/snackbar_host.h"

#include <QStringList>

namespace kelvo::test {

// A snackbar host that keeps every message it is asked to show, oldest first.
class RecordingSnackbarHost final : public SnackbarHost
{
public:
    void showSnackbar(const QString &message) override { shown.append(message); }
    void hideSnackbar() override {}

    QStringList shown;
};

} // namespace kelvo::test
