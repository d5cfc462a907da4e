#include "PatternPlayer.h"
#include "SampleRates.h"

#include "pattern/MusicalTables.h"

#include <algorithm>
#include <cmath>

namespace kestovan
{
namespace
{
    constexpr double positionLimit = 1.0e12; // quarter notes; keeps cycle numbers well inside 64 bits

    // Hosts report block positions rounded to a grid of their own (Ardour 1/1920 quarter note, others
    // 1/960 or 1/480, which is 2 ticks) or from a clock that jitters by up to about half a millisecond.
    // The player follows such a host from its own continuation, which stays among the host's recent
    // reports, so a new report lies less than one grid line or the jitter's whole span (1 ms) from it.
    // Half as much again is allowed: a report farther off than 3 ticks or 1.5 ms of musical time,
    // whichever is more, is a jump.
    constexpr double followTicks = 3.0;
    constexpr double followMilliseconds = 1.5;
    // While following, the player closes its distance to the host's report at no more than this share
    // of the tempo: it never stands still or steps back across an event it has already played.
    constexpr double maxCorrectionShare = 1.0 / 16.0;

    // A position a hair before a cycle boundary, grid line or note start counts as having reached it.
    constexpr double boundaryEpsilon = 1.0e-8; // ticks
    // Floating-point residue below a cycle start that the boundary epsilon leaves behind.
    constexpr double cycleResidue = 1.0e-7; // ticks

    constexpr int minLengthTicks = ticksPerBar;
    constexpr int maxLengthTicks = maxSteps * ticksPerStep;

    bool isPosition (double ppq)
    {
        return std::isfinite (ppq) && std::abs (ppq) < positionLimit;
    }

    bool hasPlayableSize (const Pattern* pattern)
    {
        return pattern != nullptr && pattern->numSteps >= 1 && pattern->numSteps <= maxSteps
               && pattern->lengthTicks >= minLengthTicks && pattern->lengthTicks <= maxLengthTicks;
    }

    bool isPlayable (const Pattern* pattern)
    {
        if (! hasPlayableSize (pattern))
            return false;

        const auto bars = pattern->request.settings.bars;
        return std::find (barChoices.begin(), barChoices.end(), bars) != barChoices.end()
               && pattern->lengthTicks == bars * ticksPerBar;
    }

    const Step& stepAt (const Pattern& pattern, std::int32_t index)
    {
        return pattern.steps[static_cast<std::size_t> (index)];
    }

    PlayerEvent midiNoteOn (const Step& step)
    {
        return { true, step.pitch, step.velocity, false, false };
    }

    PlayerEvent voiceNoteOn (const Step& step, bool legato)
    {
        return { true, step.pitch, step.velocity, step.accent, legato };
    }

    PlayerEvent noteOff (std::int32_t pitch)
    {
        return { false, pitch, 0, false, false };
    }

    template <std::size_t capacity>
    void append (std::array<PlayerEvent, capacity>& list, std::int32_t& count, const PlayerEvent& event)
    {
        list[static_cast<std::size_t> (count++)] = event;
    }
} // namespace

void PatternPlayer::setPattern (const Pattern* newPattern)
{
    pattern = newPattern;
    stepIndex.fill (-1);
    resyncPending = true;

    if (! isPlayable (pattern))
        return;

    const auto gridSteps = pattern->request.settings.bars * stepsPerBar;
    std::int32_t last = -1;

    for (int i = 0; i < gridSteps; ++i)
    {
        while (last + 1 < pattern->numSteps && stepAt (*pattern, last + 1).start <= ticksPerStep * i)
            ++last;

        stepIndex[static_cast<std::size_t> (i)] = last;
    }
}

void PatternPlayer::setTransport (const TransportInfo& transport)
{
    blockTransport = transport;
    sampleInBlock = 0;

    transportValid = transport.isPlaying && transport.ppqValid && isPosition (transport.ppq)
                     && isUsableTempo (transport.bpm) && isSupportedSampleRate (transport.sampleRate);

    ticksPerSample = transportValid ? (transport.bpm * ticksPerQuarterNote) / (transport.sampleRate * 60.0) : 0.0;
    followBound = std::max (followTicks, followMilliseconds * transport.bpm * ticksPerQuarterNote / 60000.0);

    blockTransport.isLooping = transport.isLooping && isPosition (transport.loopStartPpq)
                               && isPosition (transport.loopEndPpq) && transport.loopStartPpq < transport.loopEndPpq;
}

void PatternPlayer::reset()
{
    currentStep = -1;
    currentPitch = -1;
    pendingNoteOff = -1;
    currentCycle = 0;
    previousPosition = 0.0;
    previousTicksPerSample = 0.0;
    sampleInBlock = 0;
    transportValid = false;
    previousValid = false;
    resyncPending = true;
}

PlayerEvents PatternPlayer::advanceSample()
{
    PlayerEvents events;

    if (pendingNoteOff >= 0)
    {
        append (events.midi, events.numMidi, noteOff (pendingNoteOff));
        pendingNoteOff = -1;
    }

    const auto here = locateSample();
    const bool changed =
        here.jump || here.activeStep != currentStep || (here.activeStep >= 0 && here.cycle != currentCycle);

    if (changed)
    {
        const bool legato = here.valid && ! here.jump && here.activeStep == currentStep + 1
                            && here.cycle == currentCycle && currentStep >= 0 && stepAt (*pattern, currentStep).slide;

        if (currentPitch >= 0)
        {
            const auto newPitch = here.activeStep >= 0 ? stepAt (*pattern, here.activeStep).pitch : -1;

            if (legato && newPitch != currentPitch)
            {
                // Both MIDI notes stay on for one sample so that receivers play the slide legato.
                pendingNoteOff = currentPitch;
            }
            else
            {
                append (events.midi, events.numMidi, noteOff (currentPitch));
                if (! legato)
                    append (events.synth, events.numSynth, noteOff (currentPitch));
            }
        }

        if (here.activeStep >= 0)
        {
            const auto& step = stepAt (*pattern, here.activeStep);
            append (events.midi, events.numMidi, midiNoteOn (step));
            append (events.synth, events.numSynth, voiceNoteOn (step, legato));
            currentPitch = step.pitch;
        }
        else
        {
            currentPitch = -1;
        }

        currentStep = here.activeStep;
        currentCycle = here.cycle;
    }

    previousTicksPerSample = ticksPerSample;
    ++sampleInBlock;
    previousPosition = here.ticks;
    previousValid = here.valid;
    resyncPending = false;

    return events;
}

PatternPlayer::SamplePosition PatternPlayer::locateSample() const
{
    SamplePosition here;

    if (! transportValid || ! hasPlayableSize (pattern))
        return here;

    here.valid = true;
    followHost (here);

    const auto length = static_cast<std::int64_t> (pattern->lengthTicks);
    here.cycle = static_cast<std::int64_t> (std::floor ((here.ticks + boundaryEpsilon) / static_cast<double> (length)));

    auto local = here.ticks - static_cast<double> (here.cycle * length);
    if (local > -cycleResidue && local < 0.0)
        local = 0.0;

    here.activeStep = activeStepAt (local + boundaryEpsilon);
    return here;
}

double PatternPlayer::positionInTicks() const
{
    return wrapIntoLoop (sampleInBlock * ticksPerSample + blockTransport.ppq * ticksPerQuarterNote);
}

double PatternPlayer::wrapIntoLoop (double ticks) const
{
    if (! blockTransport.isLooping)
        return ticks;

    // Positions before the loop start are left alone: the host has not entered the loop yet.
    const auto loopStart = blockTransport.loopStartPpq * ticksPerQuarterNote;
    const auto loopEnd = blockTransport.loopEndPpq * ticksPerQuarterNote;
    return ticks >= loopEnd ? std::fmod (ticks - loopEnd, loopEnd - loopStart) + loopStart : ticks;
}

// Inline, so that the compiler keeps it within the per-sample path instead of calling it.
inline void PatternPlayer::followHost (SamplePosition& here) const
{
    auto host = positionInTicks();
    if (resyncPending || ! previousValid)
    {
        here.ticks = host;
        here.jump = true;
        return;
    }

    const auto continued = previousPosition + previousTicksPerSample;
    auto gap = host - continued;
    bool hostWrapped = false;

    // Around the loop end one of the two may have wrapped already while the other has not; their
    // distance is then measured across the wrap. A host that has wrapped may report a hair before the
    // loop start, which the wrap does not go back beyond.
    if (blockTransport.isLooping)
    {
        const auto loopStart = blockTransport.loopStartPpq * ticksPerQuarterNote;
        const auto loopLength = (blockTransport.loopEndPpq - blockTransport.loopStartPpq) * ticksPerQuarterNote;
        if (continued >= loopStart && host >= loopStart - followBound)
        {
            if (gap < -0.5 * loopLength)
            {
                gap += loopLength;
                host = std::max (host, loopStart);
                hostWrapped = true;
            }
            else if (gap > 0.5 * loopLength)
            {
                gap -= loopLength;
            }
        }
    }

    const auto maxCorrection = maxCorrectionShare * previousTicksPerSample;
    if (std::abs (gap) > followBound || std::abs (gap) <= maxCorrection)
    {
        // Far off, the host has relocated; close by, its position is taken as it is, so that a host with
        // exact positions is followed exactly. Crossing the loop end with the host is the loop's wrap.
        here.ticks = host;
        here.jump = hostWrapped || std::abs (gap) > followBound;
    }
    else
    {
        const auto moved = continued + std::copysign (maxCorrection, gap);
        here.ticks = wrapIntoLoop (moved);
        here.jump = here.ticks != moved;
    }
}

std::int32_t PatternPlayer::activeStepAt (double localTicks) const
{
    const auto gridStep = std::clamp (static_cast<int> (localTicks / ticksPerStep), 0, maxSteps - 1);
    const auto candidate = stepIndex[static_cast<std::size_t> (gridStep)];

    if (candidate < 0)
        return -1;

    // Widened so that no gate, however long, can overflow the note's end.
    const auto& step = stepAt (*pattern, candidate);
    const auto end = static_cast<std::int64_t> (step.start) + step.gate;
    return step.start <= localTicks && localTicks < static_cast<double> (end) ? candidate : -1;
}
} // namespace kestovan
