#include "KestovanProcessor.h"

#include "AuditionRequest.h"
#include "ParameterWrites.h"

#include "editor/KestovanEditor.h"
#include "pattern/PatternGenerator.h"
#include "sound/Decimator.h"

namespace kestovan
{
namespace
{
    constexpr int workerPeriodMs = 8;
    constexpr int workerStopTimeoutMs = 2000;
} // namespace

KestovanProcessor::KestovanProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , juce::Thread ("Kestovan pattern worker")
    , parameters (*this, nullptr, "KESTOVAN_PARAMS", createParameterLayout())
    , parameterCache (parameters)
{
    // Reported from the start as well as at every preparation: hosts may read it before they prepare.
    setLatencySamples (decimatorLatencySamples);
    fillDefaultPatterns (history.entries.data(), history.entries.size());

    // The worker's first poll waits here until construction is complete.
    const juce::ScopedLock lock (modelLock);
    currentRequest = parameterCache.getRequest();
    history.push (generatePattern (currentRequest.settings, currentRequest.seeds));
    publishCurrentPattern();
    startThread();
}

KestovanProcessor::~KestovanProcessor()
{
    // The exit flag is set before the wake-up, so a waiting worker leaves its loop at once. The
    // thread has to end here because the members it uses are destroyed right after this body.
    signalThreadShouldExit();
    notify();
    stopThread (workerStopTimeoutMs);
}

const juce::String KestovanProcessor::getName() const
{
    return "KESTOVAN";
}
double KestovanProcessor::getTailLengthSeconds() const
{
    return 0.05;
}
bool KestovanProcessor::acceptsMidi() const
{
    return true;
}
bool KestovanProcessor::producesMidi() const
{
    return true;
}
bool KestovanProcessor::hasEditor() const
{
    return true;
}
int KestovanProcessor::getNumPrograms()
{
    return 1;
}
int KestovanProcessor::getCurrentProgram()
{
    return 0;
}
void KestovanProcessor::setCurrentProgram (int) {}
const juce::String KestovanProcessor::getProgramName (int)
{
    return {};
}
void KestovanProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* KestovanProcessor::createEditor()
{
    return new KestovanEditor (*this);
}

void KestovanProcessor::syncWithParameters()
{
    adoptRequest (parameterCache.getRequest());
}

void KestovanProcessor::adoptRequest (const PatternRequest& request)
{
    // Without this check every poll, about 8 ms apart, would add another copy of the same pattern
    // to the history.
    if (request == currentRequest)
        return;

    history.push (generatePattern (request.settings, request.seeds));
    currentRequest = request;
    publishCurrentPattern();
}

void KestovanProcessor::publishCurrentPattern()
{
    // A cursor below 0 means there is no entry to publish, and cast to an unsigned index it would
    // point far outside the array.
    if (history.cursor < 0)
        return;

    handOver.publish (history.entries[static_cast<std::size_t> (history.cursor)]);
}

void KestovanProcessor::performRoll()
{
    // The first sync gives a parameter change that no poll has seen yet its own history entry
    // before the roll overwrites it. The second builds the rolled pattern from the values as read
    // back, so the next poll finds nothing new.
    syncWithParameters();
    const auto locks = parameterCache.getLocks();
    const auto rolled = rollRequest (parameterCache.getRequest(), locks, rng);
    writeRequestToParameters (parameters, rolled);
    syncWithParameters();
}

void KestovanProcessor::navigateHistory (bool forward)
{
    const juce::ScopedLock lock (modelLock);
    syncWithParameters();

    // Worked out after the sync, which may itself have pushed an entry. With three entries and the
    // cursor at 2, forward gives 3 and nothing moves; back from 0 gives -1, likewise refused.
    const auto target = history.cursor + (forward ? 1 : -1);
    if (target < 0 || target >= history.count)
        return;

    history.cursor = target;
    // Stored before the parameters are written, so the next sync finds them equal and adds nothing.
    currentRequest = history.entries[static_cast<std::size_t> (target)].request;
    writeRequestToParameters (parameters, currentRequest);
    publishCurrentPattern();
}

void KestovanProcessor::pollModel()
{
    const juce::ScopedLock lock (modelLock);
    syncWithParameters();

    // Only the step from off to on rolls, so a trigger held high over many polls gives one
    // pattern.
    const bool triggerHigh = parameterCache.isOn (parameterIndex::rollTrigger);
    if (triggerHigh && ! lastRollTrigger)
        performRoll();
    lastRollTrigger = triggerHigh;
}

void KestovanProcessor::run()
{
    while (! threadShouldExit())
    {
        pollModel();
        // A notify ends this wait early.
        wait (workerPeriodMs);
    }
}

void KestovanProcessor::rollNewPattern()
{
    const juce::ScopedLock lock (modelLock);
    performRoll();
    notify();
}

void KestovanProcessor::goToPreviousPattern()
{
    navigateHistory (false);
}
void KestovanProcessor::goToNextPattern()
{
    navigateHistory (true);
}

Pattern KestovanProcessor::getCurrentPattern()
{
    // The sync picks up changes the worker has not polled yet, and the copy is made before the
    // lock is released.
    const juce::ScopedLock lock (modelLock);
    syncWithParameters();
    return history.entries[static_cast<std::size_t> (history.cursor)];
}

std::int32_t KestovanProcessor::getHistoryCount()
{
    const juce::ScopedLock lock (modelLock);
    return history.count;
}

std::int32_t KestovanProcessor::getHistoryCursor()
{
    const juce::ScopedLock lock (modelLock);
    return history.cursor;
}

void KestovanProcessor::setSeed (bool styleSeed, std::uint32_t value)
{
    const juce::ScopedLock lock (modelLock);
    syncWithParameters();

    // Both halves are written under the lock, so no sync can see one without the other.
    setParameterValue (parameters, styleSeed ? parameterIndex::styleLo : parameterIndex::variationLo,
                       static_cast<float> (value & 0xffffU));
    // A seed of 0x00030005 puts 5 in the low parameter and 3 in this one. A float holds any 16-bit
    // half exactly, which it cannot do for every 32-bit seed.
    setParameterValue (parameters, styleSeed ? parameterIndex::styleHi : parameterIndex::variationHi,
                       static_cast<float> (value >> 16U));
    syncWithParameters();
}

void KestovanProcessor::requestAudition (std::int32_t note, std::int32_t velocity, bool accent, std::int32_t durationMs)
{
    // A request the audio thread has not taken yet is replaced.
    auditionRequest.store (packAuditionRequest (note, velocity, accent, durationMs));
}
} // namespace kestovan

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new kestovan::KestovanProcessor();
}
