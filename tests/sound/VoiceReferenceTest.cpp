/*
 * Renders the voice through scripted sweeps and generated patterns, thins each render to a few
 * hundred or thousand samples, and joins them all into one list. The test compares that list,
 * index by index, with the one stored in voice.bin. The list carries no labels, so rates,
 * families, settings, cases and loop order together fix what each index means. Changing any of
 * them calls for a regenerated file, which the test writes when reference::regenerating() is true.
 */
#include "ReferenceData.h"

#include "pattern/MusicalTables.h"
#include "pattern/PatternGenerator.h"
#include "sound/PatternPlayer.h"
#include "sound/SynthVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace kestovan
{
namespace
{
    // Every render keeps this many of its samples, evenly spaced and ending at its last sample; the
    // voice's state carries any earlier difference into them.
    constexpr std::size_t keptPerSweepRender = 512;
    constexpr std::size_t keptPerPatternRender = 4096;
    // Must stay above the last time in renderSweep's script, 0.4 s, so that the closing block has
    // a positive length.
    constexpr double sweepSeconds = 0.45;
    constexpr double patternSeconds = 2.0;
    // An absolute limit on the difference, not scaled by the size of the sample.
    constexpr double largestDifference = 1e-12;

    const SynthParams sweepSettings[] = {
        {},
        { 1.0f, 18000.0f, 1.0f, 1.0f, 2.0f, 1.0f, 1.0f, 0.5f, true },
        { 1.0f, 20.0f, 1.0f, 1.0f, 0.03f, 1.0f, 1.0f, 0.0f, true },
        { 0.8f, 150.0f, 0.9f, 0.7f, 0.1f, 0.8f, 0.6f, 0.02f, true },
        { 0.55f, 3000.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.2f, true },
        { 0.7f, 800.0f, 0.6f, 1.0f, 1.0f, 1.0f, 0.3f, 0.1f, true },
    };
    constexpr double sweepRates[] = { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    constexpr double patternRates[] = { 44100.0, 48000.0, 96000.0 };

    // Takes every stride-th sample, with the start shifted so the last one taken is always
    // rendered.back(). A sweep at 8000 Hz has 3600 samples: stride 3600 / 512 = 7, start 3600 % 7
    // + 6 = 8, end 3599, which keeps 514 values, slightly more than count. With fewer samples than
    // count the stride is 1 and all are kept; an empty render adds nothing.
    void keepEvenlySpaced (const std::vector<double>& rendered, std::size_t count, std::vector<double>& kept)
    {
        const auto stride = std::max<std::size_t> (1, rendered.size() / count);
        for (auto i = rendered.size() % stride + stride - 1; i < rendered.size(); i += stride)
            kept.push_back (rendered[i]);
    }

    // A scripted phrase through one setting of the sweep: slides up and down, accents, the extreme
    // notes, releases, and halfway a change to the next setting and the other family.
    std::vector<double> renderSweep (double rate, std::size_t setting, int family)
    {
        SynthVoice voice;
        voice.setParams (sweepSettings[setting]);
        voice.setFamily (family);
        voice.setSampleRate (rate);

        // The last setting wraps round to the first.
        const auto next = sweepSettings[(setting + 1) % std::size (sweepSettings)];
        // Times must ascend, because the block length at - done is an unsigned subtraction. The
        // lambdas hold references to locals, so they may run only inside this function.
        const std::pair<double, std::function<void()>> script[] = {
            { 0.0, [&] { voice.triggerNote (36, 100, false, false); } },
            { 0.06, [&] { voice.triggerNote (48, 90, true, true); } },
            { 0.12,
              [&]
              {
                  // This lands between the note at 0.06 s and the release at 0.15 s, so the change
                  // meets a held note.
                  voice.setParams (next);
                  voice.setFamily (1 - family);
              } },
            { 0.15, [&] { voice.releaseNote (-1); } },
            { 0.2, [&] { voice.triggerNote (60, 127, true, false); } },
            { 0.26, [&] { voice.triggerNote (24, 60, false, true); } },
            { 0.3, [&] { voice.releaseNote (24); } },
            { 0.32, [&] { voice.triggerNote (127, 127, true, false); } },
            { 0.34, [&] { voice.releaseNote (-1); } },
            { 0.36, [&] { voice.triggerNote (0, 30, false, false); } },
            { 0.4, [&] { voice.releaseNote (0); } },
        };

        std::vector<double> samples (static_cast<std::size_t> (sweepSeconds * rate));
        std::size_t done = 0;
        for (const auto& [seconds, action] : script)
        {
            // Rounding keeps a product just below a whole number from landing one sample early.
            // The samples before the action are rendered first, so it takes effect exactly at this
            // index; the step at 0 s asks for an empty block.
            const auto at = static_cast<std::size_t> (std::lround (seconds * rate));
            voice.renderBlock (samples.data() + done, static_cast<std::int32_t> (at - done));
            done = at;
            action();
        }
        voice.renderBlock (samples.data() + done, static_cast<std::int32_t> (samples.size() - done));
        return samples;
    }

    // One value, settings.family, steers both the generated pattern and the voice that plays it.
    struct PatternCase
    {
        GenerationSettings settings;
        SynthParams params;
    };

    SynthParams fullResonanceDriveAndEnvMod()
    {
        SynthParams params;
        params.resonance = 1.0f;
        params.drive = 1.0f;
        params.envMod = 1.0f;
        return params;
    }

    SynthParams fullResonanceAndDrive()
    {
        auto params = fullResonanceDriveAndEnvMod();
        // Read from a fresh SynthParams, so it follows any change to the default.
        params.envMod = SynthParams().envMod;
        return params;
    }

    // The voice benchmark's and the processor benchmark's Acid Rolling patterns, and a Sub pattern.
    const PatternCase patternCases[] = {
        { { 9, 1, familyAcid, 4, 8, 0 }, fullResonanceDriveAndEnvMod() },
        { { 0, 1, familyAcid, 4, 8, 0 }, fullResonanceAndDrive() },
        { { 4, 3, familySub, 2, 4, -1 }, {} },
    };

    // The pattern played by the player at 120 BPM, one sample at a time as the processor does.
    std::vector<double> renderPattern (double rate, const PatternCase& patternCase)
    {
        constexpr int blockSize = 512;
        const auto pattern = generatePattern (patternCase.settings, { 12345, 67890 });
        PatternPlayer player;
        player.setPattern (&pattern);
        TransportInfo transport;
        transport.sampleRate = rate;
        transport.isPlaying = true;
        transport.ppqValid = true;

        SynthVoice voice;
        voice.setParams (patternCase.params);
        voice.setFamily (patternCase.settings.family);
        voice.setSampleRate (rate);

        std::vector<double> samples (static_cast<std::size_t> (patternSeconds * rate));
        for (std::size_t i = 0; i < samples.size(); ++i)
        {
            if (i % blockSize == 0)
            {
                // The position is refreshed only at block starts; between them the player advances
                // by itself. At 120 BPM and 48000 Hz, sample 512 lies at 512 * 120 / 2880000 =
                // 0.0213 quarter notes.
                transport.ppq = static_cast<double> (i) * transport.bpm / (60.0 * rate);
                player.setTransport (transport);
            }
            // Events are applied before sample i is rendered, so they already shape that sample.
            const auto events = player.advanceSample();
            for (std::size_t e = 0; e < static_cast<std::size_t> (events.numSynth); ++e)
            {
                const auto& event = events.synth[e];
                if (event.isNoteOn)
                    voice.triggerNote (event.note, event.velocity, event.accent, event.slide);
                else
                    voice.releaseNote (-1);
            }
            voice.renderBlock (&samples[i], 1);
        }
        return samples;
    }

    // Appends 60 sweeps (5 rates, 2 families, 6 settings), then 9 patterns (3 rates, 3 cases).
    std::vector<double> renderAll()
    {
        std::vector<double> kept;
        for (const auto rate : sweepRates)
            for (const auto family : { familySub, familyAcid })
                for (std::size_t setting = 0; setting < std::size (sweepSettings); ++setting)
                    keepEvenlySpaced (renderSweep (rate, setting, family), keptPerSweepRender, kept);

        for (const auto rate : patternRates)
            for (const auto& patternCase : patternCases)
                keepEvenlySpaced (renderPattern (rate, patternCase), keptPerPatternRender, kept);
        return kept;
    }
} // namespace

TEST (VoiceReference, rendersAsTheStoredReferenceWithinOneInATrillion)
{
    const auto rendered = renderAll();
    if (reference::regenerating())
    {
        reference::write ("voice.bin", rendered);
        GTEST_SKIP() << "wrote " << reference::pathOf ("voice.bin");
    }

    const auto stored = reference::read<double> ("voice.bin");
    // Stops here on a mismatch, since the loop below indexes both lists by the stored size.
    ASSERT_EQ (rendered.size(), stored.size());

    double largest = 0.0;
    // Counts through the joined list: index 514 is the first sample of the second sweep at 8000
    // Hz.
    std::size_t where = 0;
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (const auto difference = std::abs (rendered[i] - stored[i]); ! (difference <= largest))
        {
            largest = difference;
            where = i;
        }
    EXPECT_LE (largest, largestDifference) << "at kept sample " << where;
}
} // namespace kestovan
