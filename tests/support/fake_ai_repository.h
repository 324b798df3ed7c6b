/*
 * Provides a test double for the AI pipeline whose coroutines all finish at once. The calls that
 * screens make bump public counters, or append to a list that the test reads afterwards. Setting
 * failPress makes the positive press throw. Status queries always answer that nothing is recording
 * or pending.
 */
#pragma once

#include "core/providers/ai_pipeline/ai_repository.h"

#include <QStringList>

#include <stdexcept>

namespace kelvo::test {

// The AI pipeline as a screen sees it: every operation does nothing, and the ones screens call
// are counted.
class FakeAIRepository final : public AIRepository
{
public:
    int positivePresses = 0;
    bool failPress = false; // the positive press fails
    int negativePresses = 0;
    int sectionSaves = 0;
    QStringList started; // the patient ids of startSelectedPatient

    QCoro::Task<> handlePositiveButtonPress() override
    {
        ++positivePresses;
        // The counter goes up before the throw, so a failed press still shows in positivePresses.
        if (failPress)
            throw std::runtime_error("recorder unavailable");
        co_return;
    }
    QCoro::Task<> handleNegativeButtonPress() override
    {
        ++negativePresses;
        co_return;
    }
    QCoro::Task<> initialPress() override { co_return; }
    QCoro::Task<> sendScreenshot() override { co_return; }
    QCoro::Task<> startSelectedPatient(QString patientId) override
    {
        // Ids are appended in call order, and repeats are kept.
        started.append(patientId);
        co_return;
    }
    QCoro::Task<> startUnassigned() override { co_return; }
    QCoro::Task<> stopProcessing() override { co_return; }
    QCoro::Task<> stopRecordingAndProcess() override { co_return; }
    QCoro::Task<> identifyPatientOnly() override { co_return; }
    QCoro::Task<> identifyOrAddFocusedPatient(QByteArray) override { co_return; }
    QCoro::Task<> retryTask(QString) override { co_return; }
    // Always answers false and records nothing of the call.
    QCoro::Task<bool> identifyUnassignedTask(QString) override { co_return false; }
    QCoro::Task<> onSectionSaved() override
    {
        ++sectionSaves;
        co_return;
    }
    bool isRecording() const override { return false; }
    bool isPending() const override { return false; }
};

} // namespace kelvo::test
