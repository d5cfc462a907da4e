/*
 * Renders two fixed scenarios and compares the result with a stored file, sample by sample within
 * a small tolerance. Every fourth sample of channel 0 is kept, and the scenarios append to one
 * vector, so their order and lengths are part of the file's layout. In regenerating mode the
 * rendering is written as the new reference and the test is skipped.
 */
#include "ProcessorHarness.h"
#include "ReferenceData.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace kestovan
{
namespace
{
    constexpr std::size_t keepEvery = 4;

    void keep (const juce::AudioBuffer<float>& block, std::int64_t firstSample, std::vector<float>& kept)
    {
        // The position is counted from the start of the rendering, so the choice does not depend
        // on the block sizes: a block that starts at sample 38 first keeps its index 2, sample 40.
        for (int i = 0; i < block.getNumSamples(); ++i)
            if ((firstSample + i) % static_cast<std::int64_t> (keepEvery) == 0)
                kept.push_back (block.getSample (0, i));
    }

    void renderKept (ProcessorHarness& harness, std::int64_t numSamples, std::vector<float>& kept)
    {
        while (numSamples > 0)
        {
            const auto n = static_cast<int> (std::min<std::int64_t> (numSamples, harness.blockSize));
            // Taken before the call, because renderBlock moves samplesRendered past the block.
            const auto first = harness.samplesRendered;
            keep (harness.renderBlock (n), first, kept);
            numSamples -= n;
        }
    }

    // The benchmark's Acid Rolling pattern with full resonance and drive, in 512-sample blocks.
    void renderAcidPattern (double rate, std::vector<float>& kept)
    {
        ProcessorHarness harness;
        harness.setParameter (parameterIndex::family, 1.0f);
        harness.setParameter (parameterIndex::feel, 4.0f);
        harness.setParameter (parameterIndex::bars, 3.0f);
        harness.setParameter (parameterIndex::resonance, 1.0f);
        harness.setParameter (parameterIndex::drive, 1.0f);
        harness.playHead.play (0.0, 120.0);
        // Preparing comes after the settings because it polls the model; the first block then has
        // the chosen pattern whatever the worker does.
        harness.prepare (rate, 512);
        renderKept (harness, static_cast<std::int64_t> (1.5 * rate), kept);
    }

    // The default Sub pattern in blocks of changing sizes, then stopped: incoming notes inside blocks
    // and an audition over them.
    void renderSubPatternThenMidiAndAudition (double rate, std::vector<float>& kept)
    {
        ProcessorHarness harness;
        harness.playHead.play (0.0, 133.0);
        harness.prepare (rate, 512);

        constexpr std::array<int, 5> blockSizes { 37, 1, 300, 512, 5 };
        // One round of sizes is 855 samples; at 44100 Hz the loop ends at sample 44455, after the
        // first block that passes one second.
        for (std::size_t block = 0; harness.samplesRendered < static_cast<std::int64_t> (rate); ++block)
        {
            const auto first = harness.samplesRendered;
            keep (harness.renderBlock (blockSizes[block % blockSizes.size()]), first, kept);
        }

        harness.playHead.stop();
        for (int block = 0; block < 120; ++block)
        {
            juce::MidiBuffer incoming;
            if (block % 20 == 1)
                incoming.addEvent (juce::MidiMessage::noteOn (1, 40 + block / 10, (juce::uint8) (60 + block)), 17);
            // Block 9 gives 40 + 0 and block 29 gives 40 + 2, the pitches started in blocks 1 and
            // 21, so each note-off meets its note-on.
            if (block % 20 == 9)
                incoming.addEvent (juce::MidiMessage::noteOff (1, 40 + block / 10), 250);
            if (block == 30)
                harness.processor->requestAudition (55, 110, true, 120);
            const auto first = harness.samplesRendered;
            keep (harness.renderBlock (311, incoming), first, kept);
        }
    }

    std::vector<float> renderAll()
    {
        std::vector<float> kept;
        for (const auto rate : { 48000.0, 96000.0 })
            renderAcidPattern (rate, kept);
        renderSubPatternThenMidiAndAudition (44100.0, kept);
        return kept;
    }
} // namespace

TEST (ProcessorReference, rendersAsTheStoredReferenceWithinAFewFloatSteps)
{
    const auto rendered = renderAll();
    if (reference::regenerating())
    {
        reference::write ("processor.bin", rendered);
        GTEST_SKIP() << "wrote " << reference::pathOf ("processor.bin");
    }

    const auto stored = reference::read<float> ("processor.bin");
    ASSERT_EQ (rendered.size(), stored.size());

    // The voice's double-precision output may round to a neighbouring float; event timing may not move.
    constexpr auto floatStep = std::numeric_limits<float>::epsilon();
    for (std::size_t i = 0; i < stored.size(); ++i)
    {
        // The fixed part keeps a stored zero from demanding exact equality. For a stored 0.5 the
        // limit is about 2.4e-7, and a NaN fails the comparison.
        const auto allowed = 4.0f * floatStep * std::abs (stored[i]) + 1e-11f;
        ASSERT_LE (std::abs (rendered[i] - stored[i]), allowed) << "kept sample " << i;
    }
}
} // namespace kestovan
