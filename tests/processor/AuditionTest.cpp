/*
 * Checks how an audition note is packed into one word, and how its level and length run sample by
 * sample. The mix is prepared with a sample rate, started with a length in milliseconds, then
 * advanced once per sample. It holds the note, signals the release once the hold is used up, and
 * keeps rendering through a tail before it goes idle.
 */
#include "processor/AuditionMix.h"
#include "processor/AuditionRequest.h"

#include <gtest/gtest.h>

namespace kestovan
{
TEST (AuditionRequest, packsClampedValuesIntoOneMarkedWord)
{
    // From the low end the word holds 7 bits of note, 7 of velocity, the accent bit and the
    // duration; bit 31 is the mark. Here the values are clamped to note 127, velocity 1 and 2000
    // ms, in the next line to 0, 127 and 80 ms.
    EXPECT_EQ (packAuditionRequest (200, 0, true, 5000), 0x83E840FFU);
    EXPECT_EQ (packAuditionRequest (-5, 300, false, 10), 0x80283F80U);

    const auto note = unpackAuditionRequest (packAuditionRequest (45, 99, true, 321));
    EXPECT_EQ (note.note, 45);
    EXPECT_EQ (note.velocity, 99);
    EXPECT_TRUE (note.accent);
    EXPECT_EQ (note.durationMs, 321);
}

TEST (AuditionMix, holdsForTheNoteLengthThenTailsFor50Ms)
{
    struct Case
    {
        double rate;
        int holdSamples, tailSamples;
    };

    for (const auto& c : { Case { 48000.0, 24000, 2400 }, Case { 44100.0, 22050, 2205 } })
    {
        AuditionMix mix;
        mix.prepare (c.rate);
        mix.start (500);
        EXPECT_EQ (mix.getHoldSamples(), c.holdSamples);

        int samplesUntilRelease = 0;
        while (! mix.advance().releaseNote)
            ++samplesUntilRelease;
        // The releasing call ends the loop uncounted, hence the added one. At 48000 Hz, 500 ms are
        // 24000 samples.
        EXPECT_EQ (samplesUntilRelease + 1, c.holdSamples) << c.rate;
        EXPECT_EQ (mix.getTailSamples() + 1, c.tailSamples) << "the releasing sample already counts";

        // Starts at one for the releasing sample, which already belongs to the tail.
        int tail = 1;
        while (mix.getTailSamples() > 0)
        {
            ASSERT_TRUE (mix.advance().renderVoice);
            ++tail;
        }
        EXPECT_EQ (tail, c.tailSamples) << c.rate;
    }
}

TEST (AuditionMix, riseReaches99PercentIn8MsAndFadesToSilence)
{
    AuditionMix mix;
    mix.prepare (48000.0);
    EXPECT_FALSE (mix.advance().renderVoice) << "idle: the audition voice is not rendered";

    mix.start (1000);
    AuditionMix::Sample sample;
    // 8 ms at 48000 Hz are 384 samples. The share is the mix scaled by 0.65, so about 0.6435 here.
    for (int i = 0; i < 384; ++i)
        sample = mix.advance();
    EXPECT_NEAR (mix.getMix(), 0.99, 1e-9);
    EXPECT_NEAR (sample.share, 0.65f * 0.99f, 1e-6f);

    while (! mix.advance().releaseNote)
    {
    }
    int fading = 0;
    while (mix.advance().renderVoice)
        ++fading;
    EXPECT_EQ (mix.getMix(), 0.0) << "falls below 1e-10 and snaps to 0";
    // The releasing sample was used up by the loop above, so the bound sits just below the 2400
    // samples of the tail.
    EXPECT_GE (fading, 2400 - 2);
    EXPECT_FALSE (mix.isSounding());
}

TEST (AuditionMix, newNoteRestartsTheHold)
{
    AuditionMix mix;
    mix.prepare (48000.0);
    mix.start (40);
    for (int i = 0; i < 1000; ++i)
        mix.advance();
    // Of the first 1920 samples 920 are still left; the new length replaces them instead of adding
    // to them.
    mix.start (100);
    EXPECT_EQ (mix.getHoldSamples(), 4800);
    EXPECT_EQ (mix.getTailSamples(), 0);
    EXPECT_TRUE (mix.isSounding());
}
} // namespace kestovan
