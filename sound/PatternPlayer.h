#pragma once

#include "PlayerEvents.h"
#include "TransportInfo.h"

#include "pattern/Pattern.h"

#include <array>
#include <cstdint>

namespace kestovan
{
// Loops a pattern against the host's musical position and turns it into note events, one sample at a
// time: one list for the MIDI output and one for the voice. On a slide the voice glides without a
// note-off, while the MIDI output ends the previous pitch one sample after the next note has begun.
// Allocates nothing and does constant work per sample.
class PatternPlayer
{
public:
    // Plays this pattern from the next sample on; null or an unusable pattern makes the player silent.
    // The pattern must stay alive and unchanged while the player points at it.
    void setPattern (const Pattern* newPattern);

    // Takes one block's transport; called at the start of every block, before its first sample.
    void setTransport (const TransportInfo& transport);

    // Advances by one sample and returns the events that start at it.
    PlayerEvents advanceSample();

    // Forgets the sounding note (without a note-off) and the position history; silent until the
    // next setTransport.
    void reset();

private:
    // Where one sample falls in the pattern and what it means for the sounding note.
    struct SamplePosition
    {
        bool valid = false;
        double ticks = 0.0; // the player's position, after the loop wrap
        std::int64_t cycle = 0;
        bool jump = false;
        std::int32_t activeStep = -1;
    };

    SamplePosition locateSample() const;
    // The host's position for this sample, wrapped into its loop.
    double positionInTicks() const;
    double wrapIntoLoop (double ticks) const;
    // Where this sample lies: the host's position, or the player's own continuation moved toward it
    // while the host reports within followBound of it; and whether the sample is a jump.
    void followHost (SamplePosition& here) const;
    std::int32_t activeStepAt (double localTicks) const;

    const Pattern* pattern = nullptr;
    // For each sixteenth of the pattern, the last step starting at or before its first tick, or -1.
    std::array<std::int32_t, maxSteps> stepIndex {};
    TransportInfo blockTransport;
    bool transportValid = false;
    bool resyncPending = true;
    bool previousValid = false;
    std::int32_t sampleInBlock = 0;
    std::int32_t currentStep = -1;
    std::int32_t currentPitch = -1;
    std::int32_t pendingNoteOff = -1; // pitch whose MIDI note-off is due at the next sample
    std::int64_t currentCycle = 0;
    double ticksPerSample = 0.0;
    double followBound = 0.0; // ticks the host's position may lie from the player's without a jump
    double previousPosition = 0.0;
    double previousTicksPerSample = 0.0;
};
} // namespace kestovan
