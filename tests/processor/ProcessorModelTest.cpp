/*
 * Checks the processor's pattern history from outside: how parameter changes, rolls, seeds and
 * navigation add entries or move the cursor, and also its shutdown time and fixed host answers. A
 * change reaches the history when the parameters are polled: by the worker thread on its own, by
 * prepareToPlay, or by getCurrentPattern, which synchronises before it returns. getHistoryCount
 * does not synchronise, so tests that wait for the worker watch the count, and tests that need a
 * definite moment call one of the others first.
 */
#include "ProcessorHarness.h"

#include "pattern/PatternGenerator.h"
#include "processor/ParameterCache.h"

#include <gtest/gtest.h>

namespace kestovan
{
namespace
{
    // The cache is built from the processor's parameters, so the processor has to be declared
    // first; it is then also destroyed last.
    class ProcessorModel : public ::testing::Test
    {
    protected:
        void set (int index, float value) { setParameterValue (processor.parameters, index, value); }
        // Reads the request back from the parameters, so comparing it with the current entry shows
        // whether the two agree.
        PatternRequest parameterRequest() const { return cache.getRequest(); }

        KestovanProcessor processor;
        ParameterCache cache { processor.parameters };
    };
} // namespace

TEST_F (ProcessorModel, startsWithTheDefaultPattern)
{
    EXPECT_EQ (processor.getHistoryCount(), 1);
    EXPECT_EQ (processor.getHistoryCursor(), 0);
    EXPECT_EQ (processor.getCurrentPattern(), generatePattern (GenerationSettings {}, Seeds {}));
}

TEST_F (ProcessorModel, changedSettingBecomesAPatternWithinAWorkerPeriod)
{
    set (parameterIndex::root, 5.0f);
    // Waiting on the count leaves the work to the worker; calling getCurrentPattern in the
    // condition would synchronise by itself and pass without it.
    ASSERT_TRUE (eventually ([this] { return processor.getHistoryCount() == 2; }));
    EXPECT_EQ (processor.getHistoryCursor(), 1);
    EXPECT_EQ (processor.getCurrentPattern().request.settings.root, 5);
}

TEST_F (ProcessorModel, soundLockAndTransportParametersNeverRegenerate)
{
    set (parameterIndex::cutoff, 2000.0f);
    set (parameterIndex::lockRoot, 1.0f);
    set (parameterIndex::localTempo, 90.0f);
    processor.getCurrentPattern(); // synchronises with the parameters
    EXPECT_EQ (processor.getHistoryCount(), 1);
}

TEST_F (ProcessorModel, currentPatternSyncsFirstWhileCountDoesNot)
{
    // Parameter callbacks during setSeed run under the model lock, so the worker cannot poll in between.
    struct DuringSeedWrite : juce::AudioProcessorParameter::Listener
    {
        explicit DuringSeedWrite (KestovanProcessor& p)
            : processor (p)
        {
        }

        void parameterValueChanged (int, float) override
        {
            if (std::exchange (done, true))
                return;
            setParameterValue (processor.parameters, parameterIndex::family, 1.0f);
            // The order matters: the count is read while the family change is still pending, and
            // getCurrentPattern then turns it into the second entry.
            countBeforeSync = processor.getHistoryCount();
            familyAfterSync = processor.getCurrentPattern().request.settings.family;
            countAfterSync = processor.getHistoryCount();
        }
        void parameterGestureChanged (int, bool) override {}

        KestovanProcessor& processor;
        bool done = false;
        int countBeforeSync = 0, familyAfterSync = 0, countAfterSync = 0;
    } listener { processor };

    auto* styleLo = processor.parameters.getParameter ("styleLo");
    styleLo->addListener (&listener);
    // The default style seed is 12345, so 999 changes the low half and the listener is called
    // while setSeed is still running.
    processor.setSeed (true, 999);
    styleLo->removeListener (&listener);

    EXPECT_EQ (listener.countBeforeSync, 1);
    EXPECT_EQ (listener.familyAfterSync, 1);
    EXPECT_EQ (listener.countAfterSync, 2);
}

TEST_F (ProcessorModel, rollTriggerRollsOnRisingEdgesOnly)
{
    // Each preparation polls the model, so every value below is seen whatever the worker does.
    const auto setAndPoll = [this] (float trigger)
    {
        set (parameterIndex::rollTrigger, trigger);
        processor.prepareToPlay (48000.0, 512);
    };

    setAndPoll (1.0f);
    EXPECT_EQ (processor.getHistoryCount(), 2);
    EXPECT_EQ (parameterRequest(), processor.getCurrentPattern().request) << "the roll is written to the parameters";

    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getHistoryCount(), 2) << "staying high rolls no more";

    // The low value needs a poll of its own: setting 0 and then 1 between two polls would look
    // like a trigger that stayed high.
    setAndPoll (0.0f);
    setAndPoll (1.0f);
    EXPECT_EQ (processor.getHistoryCount(), 3);

    setAndPoll (0.0f);
    // Storing the raw value bypasses the parameter's range, so the poll sees exactly 0.5. The low
    // poll before it makes sure that a value counted as high would have rolled.
    processor.parameters.getRawParameterValue ("rollTrigger")->store (0.5f);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getHistoryCount(), 3) << "exactly 0.5 is not high";
}

TEST_F (ProcessorModel, workerRollsOnTheTriggerWithoutAnyOtherPoll)
{
    set (parameterIndex::rollTrigger, 1.0f);
    EXPECT_TRUE (eventually ([this] { return processor.getHistoryCount() == 2; }));
}

TEST_F (ProcessorModel, rollWithEveryLockStillAddsAnEntry)
{
    // The seven lock parameters have consecutive indices from lockRoot on. They hold the settings
    // and the style seed, while the variation seed is still drawn anew, which makes the new entry
    // differ.
    for (int index = parameterIndex::lockRoot; index < parameterIndex::lockRoot + 7; ++index)
        set (index, 1.0f);

    const auto before = processor.getCurrentPattern().request;
    processor.rollNewPattern();

    EXPECT_EQ (processor.getHistoryCount(), 2);
    const auto after = processor.getCurrentPattern().request;
    EXPECT_EQ (after.settings, before.settings);
    EXPECT_EQ (after.seeds.style, before.seeds.style);
    EXPECT_NE (after.seeds.variation, before.seeds.variation);
    EXPECT_EQ (parameterRequest(), after);
}

TEST_F (ProcessorModel, firstRollDrawsFromTheInitialGenerator)
{
    processor.rollNewPattern();
    // The literals depend on a fresh processor's generator starting in a fixed state and on the
    // order of its draws, so adding or reordering a draw in the roll can change them.
    EXPECT_EQ (processor.getCurrentPattern().request,
               (PatternRequest { { 1, 3, 0, 1, 1, 3 }, { 3087689669U, 2056459626U } }));
}

TEST_F (ProcessorModel, navigationStepsThroughHistoryAndWritesParameters)
{
    processor.rollNewPattern();
    processor.rollNewPattern();
    const auto newest = processor.getCurrentPattern();

    processor.goToPreviousPattern();
    processor.goToPreviousPattern();
    EXPECT_EQ (processor.getHistoryCursor(), 0);
    // If navigation moved the cursor without writing the parameters, the next getCurrentPattern
    // would take the difference for a new setting and append an entry.
    EXPECT_EQ (parameterRequest(), PatternRequest {});
    EXPECT_EQ (processor.getCurrentPattern(), generatePattern (GenerationSettings {}, Seeds {}));

    {
        const ScopedGestureCount gestures (processor);
        processor.goToPreviousPattern();
        EXPECT_EQ (gestures.begins, 0) << "nothing before the first entry";
    }

    processor.goToNextPattern();
    processor.goToNextPattern();
    EXPECT_EQ (processor.getCurrentPattern(), newest);
    {
        const ScopedGestureCount gestures (processor);
        processor.goToNextPattern();
        EXPECT_EQ (gestures.begins, 0) << "nothing after the last entry";
    }

    processor.getCurrentPattern();
    EXPECT_EQ (processor.getHistoryCount(), 3) << "navigation never adds entries";
}

TEST_F (ProcessorModel, changeAfterSteppingBackDropsLaterEntries)
{
    for (int i = 0; i < 3; ++i)
        processor.rollNewPattern();
    processor.goToPreviousPattern();
    processor.goToPreviousPattern();
    ASSERT_EQ (processor.getHistoryCursor(), 1);

    // Four entries exist and the cursor is at 1. The change drops entries 2 and 3 and appends one,
    // which leaves three entries with the cursor at 2.
    set (parameterIndex::octave, 2.0f);
    EXPECT_EQ (processor.getCurrentPattern().request.settings.octave, 2);
    EXPECT_EQ (processor.getHistoryCount(), 3);
    EXPECT_EQ (processor.getHistoryCursor(), 2);
}

TEST_F (ProcessorModel, historyKeepsTheNewest64Entries)
{
    std::vector<PatternRequest> rolled;
    for (int i = 0; i < 70; ++i)
    {
        processor.rollNewPattern();
        rolled.push_back (processor.getCurrentPattern().request);
    }

    EXPECT_EQ (processor.getHistoryCount(), 64);
    EXPECT_EQ (processor.getHistoryCursor(), 63);
    // The default and 70 rolls make 71 entries, of which the limit drops seven: the default and
    // rolled[0] to rolled[5]. The 63 steps lead from cursor 63 to 0, where rolled[6] now stands.
    for (int i = 0; i < 63; ++i)
        processor.goToPreviousPattern();
    EXPECT_EQ (processor.getCurrentPattern().request, rolled[6]) << "the oldest seven are gone";
}

TEST_F (ProcessorModel, setSeedWritesBothHalvesAndRegeneratesOnlyWhenChanged)
{
    {
        const ScopedGestureCount gestures (processor);
        processor.setSeed (true, 12345);
        // One gesture for each half, even though 12345 is already the style seed and no entry is
        // added.
        EXPECT_EQ (gestures.begins, 2);
    }
    EXPECT_EQ (processor.getHistoryCount(), 1);

    // 4294967295 is 65535 * 65536 + 65535, so both halves reach 65535.
    processor.setSeed (true, 4294967295U);
    EXPECT_EQ (cache.valueAt (parameterIndex::styleLo), 65535.0f);
    EXPECT_EQ (cache.valueAt (parameterIndex::styleHi), 65535.0f);
    EXPECT_EQ (processor.getHistoryCount(), 2);
    EXPECT_EQ (processor.getCurrentPattern().request.seeds.style, 4294967295U);

    processor.setSeed (false, 7);
    EXPECT_EQ (processor.getCurrentPattern().request.seeds.variation, 7U);
}

TEST (ProcessorLifetime, destructionWhileTheWorkerWaitsReturnsPromptly)
{
    auto processor = std::make_unique<KestovanProcessor>();
    // The pause gives the worker time to reach its wait, so that the destructor is timed against a
    // waiting thread.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));

    const auto start = std::chrono::steady_clock::now();
    processor.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (500));
}

TEST (ProcessorHostAnswers, fixedAnswers)
{
    KestovanProcessor processor;
    EXPECT_EQ (processor.getName(), "KESTOVAN");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.05);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsMPE());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBusCount (true), 0);
}
} // namespace kestovan
