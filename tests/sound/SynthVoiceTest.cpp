/*
 * Drives one SynthVoice sample by sample and reads its state through getters, so that pitch,
 * envelopes, ladder and gain are checked directly and not just from the audio. voiceAt() builds a
 * settled voice, render() advances it by a time in seconds, and ladderCutoff() turns the ladder's
 * gain back into hertz. Gate, note and envelope stage are read straight after a trigger or
 * release, whereas cutoff, feedback and velocity gain are read after rendering. Where a call must
 * change nothing, a copy made beforehand is rendered alongside and compared sample for sample.
 */
#include "sound/SynthVoice.h"
#include "pattern/MusicalTables.h"
#include "sound/PortableMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestovan
{
namespace
{
    // A voice at rest on the given settings: the sample rate change snaps every smoother.
    SynthVoice voiceAt (double rate, const SynthParams& params = {}, int family = familySub)
    {
        // The sample rate comes last because the snap takes the smoothers to the settings and
        // family already in place. Settings changed after it are approached gradually.
        SynthVoice voice;
        voice.setParams (params);
        voice.setFamily (family);
        voice.setSampleRate (rate);
        return voice;
    }

    std::vector<float> render (SynthVoice& voice, double seconds)
    {
        // The product is truncated, so a time just short of a whole number of samples renders one
        // sample less.
        std::vector<float> samples (static_cast<std::size_t> (seconds * voice.getSampleRate()));
        for (auto& sample : samples)
            sample = voice.renderSample();
        return samples;
    }

    // The cutoff in Hz that the voice last set on its ladder, undoing the pre-warp.
    double ladderCutoff (const SynthVoice& voice)
    {
        // The gain is g / (1 + g), so gain / (1 - gain) gives g back, and g is the tangent of pi *
        // cutoff / oversampled rate. With g = 0.25 the gain is 0.2, and 0.2 / 0.8 is 0.25 again.
        const auto gain = voice.getLadder().gain;
        return std::atan (gain / (1.0 - gain)) * oversamplingFactor * voice.getSampleRate() / std::numbers::pi;
    }

    double peakOf (const std::vector<float>& samples)
    {
        // std::max keeps peak when the sample is NaN, so a NaN leaves no trace here and has to be
        // looked for separately, as the extreme settings test does. An empty buffer gives 0.
        float peak = 0.0f;
        for (const auto sample : samples)
            peak = std::max (peak, std::abs (sample));
        return static_cast<double> (peak);
    }
} // namespace

TEST (SynthVoice, sampleRateLimitsAreAcceptedAndCutTheSoundingNote)
{
    // Both ends of the range are included; the next test tries values just outside them.
    for (const auto rate : { 8000.0, 384000.0 })
    {
        SynthVoice voice;
        voice.triggerNote (48, 100, false, false);
        render (voice, 0.01);

        voice.setSampleRate (rate);
        EXPECT_EQ (voice.getSampleRate(), rate);
        EXPECT_EQ (voice.getNote(), -1);
        EXPECT_FALSE (voice.isGateOn());
        EXPECT_EQ (voice.getAmpEnvelope().stage, EnvelopeStage::idle);
        EXPECT_EQ (voice.getAmpEnvelope().sampleRate, rate);
        EXPECT_EQ (voice.renderSample(), 0.0f);
    }
}

TEST (SynthVoice, badSampleRatesAreRejectedAndLeaveTheVoiceAsItWas)
{
    for (const auto rate : { 7999.9, 384000.1, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() })
    {
        auto voice = voiceAt (48000.0);
        voice.triggerNote (40, 90, true, false);
        render (voice, 0.01);
        // Copied while the note is sounding, so the renders compared at the end would also reveal
        // a change to a running envelope or to the ladder.
        auto twin = voice;

        try
        {
            voice.setSampleRate (rate);
            // Reached only if nothing was thrown. It records the failure and lets the checks below
            // still run.
            ADD_FAILURE() << "accepted " << rate;
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_EQ (std::string (error.what()), "Sample rate must be finite and between 8000 and 384000 Hz");
        }

        EXPECT_EQ (voice.getSampleRate(), 48000.0);
        EXPECT_EQ (render (voice, 0.05), render (twin, 0.05)) << "rate " << rate;
    }
}

TEST (SynthVoice, releasingAnotherNoteChangesNothing)
{
    auto voice = voiceAt (44100.0);
    voice.triggerNote (62, 100, false, false);
    render (voice, 0.01);
    auto twin = voice;

    voice.releaseNote (60);
    voice.triggerNote (60, 0, false, false); // a velocity-0 note-on of another note
    EXPECT_TRUE (voice.isGateOn());
    EXPECT_EQ (voice.getNote(), 62);
    EXPECT_EQ (render (voice, 0.05), render (twin, 0.05));
}

TEST (SynthVoice, releaseOfTheSoundingOrAnyNoteStartsTheRelease)
{
    struct Case
    {
        const char* name;
        void (*release) (SynthVoice&);
    };
    // A release of -1 applies to whichever note is sounding, and a note-on with velocity 0 acts as
    // the release of its own note.
    const Case cases[] = {
        { "releaseNote(62)", [] (SynthVoice& v) { v.releaseNote (62); } },
        { "releaseNote(-1)", [] (SynthVoice& v) { v.releaseNote (-1); } },
        { "velocity 0", [] (SynthVoice& v) { v.triggerNote (62, 0, false, false); } },
    };

    for (const auto& c : cases)
    {
        auto voice = voiceAt (44100.0);
        voice.triggerNote (62, 100, false, false);
        render (voice, 0.01);

        c.release (voice);
        EXPECT_FALSE (voice.isGateOn()) << c.name;
        // The note is given up as soon as the release starts, while the envelope is still running.
        EXPECT_EQ (voice.getNote(), -1) << c.name;
        EXPECT_EQ (voice.getAmpEnvelope().stage, EnvelopeStage::release) << c.name;
        EXPECT_EQ (voice.getFilterEnvelope().stage, EnvelopeStage::release) << c.name;

        render (voice, 0.1);
        EXPECT_EQ (voice.getAmpEnvelope().stage, EnvelopeStage::idle) << c.name;
    }
}

TEST (SynthVoice, noteFrequencyFollowsPitchAndStaysBelowFourTenthsOfTheRate)
{
    struct Case
    {
        double rate;
        int note;
        double frequency;
    };
    // Notes outside 0 to 127 are held at the ends: 200 sounds as 127, 440 * 2^(58/12) = 12543.85
    // Hz, and -5 as 0. At 8000 Hz the limit is 0.4 * 8000 = 3200, which note 127 meets and note
    // 100 stays below.
    const Case cases[] = {
        { 44100.0, 69, 440.0 },       { 44100.0, 36, 65.406391325 }, { 44100.0, 200, 12543.853951416 },
        { 44100.0, -5, 8.175798916 }, { 8000.0, 127, 3200.0 },       { 8000.0, 100, 2637.020455303 },
    };

    for (const auto& c : cases)
    {
        auto voice = voiceAt (c.rate);
        voice.triggerNote (c.note, 100, false, false);
        EXPECT_NEAR (voice.getTargetFrequency(), c.frequency, 1e-6) << "note " << c.note;
        // Without a slide the pitch jumps, so a single sample must already be at the target.
        voice.renderSample();
        EXPECT_EQ (voice.getFrequency(), voice.getTargetFrequency()) << "note " << c.note;
    }
}

TEST (SynthVoice, slideGlidesOntoAHeldNoteAndRetriggersAfterARelease)
{
    auto voice = voiceAt (48000.0);
    voice.triggerNote (36, 100, false, false);
    render (voice, 0.1);
    // The attack has to be over first, or an unchanged stage after the slide could not be told
    // from a retrigger.
    ASSERT_EQ (voice.getAmpEnvelope().stage, EnvelopeStage::decay);

    voice.triggerNote (48, 100, false, true);
    EXPECT_TRUE (voice.isSliding());
    EXPECT_EQ (voice.getAmpEnvelope().stage, EnvelopeStage::decay);
    voice.renderSample();
    EXPECT_LT (voice.getFrequency(), voice.getTargetFrequency());

    // With no note held, the slide flag of the next note has nothing to slide from, so both
    // envelopes start again.
    voice.releaseNote (-1);
    voice.triggerNote (43, 100, false, true);
    EXPECT_FALSE (voice.isSliding());
    EXPECT_EQ (voice.getAmpEnvelope().stage, EnvelopeStage::attack);
    EXPECT_EQ (voice.getFilterEnvelope().stage, EnvelopeStage::attack);
    // Read without rendering a sample: the jump happens in the trigger itself.
    EXPECT_EQ (voice.getFrequency(), voice.getTargetFrequency());
}

TEST (SynthVoice, glideCoversNinetyNinePercentOfTheIntervalInTheGlideTime)
{
    constexpr double rate = 48000.0;
    SynthParams params;
    params.glide = 0.08f;
    auto voice = voiceAt (rate, params);

    voice.triggerNote (36, 100, false, false);
    voice.renderSample();
    const auto from = voice.getFrequency();
    voice.triggerNote (48, 100, false, true);
    const auto to = voice.getTargetFrequency();

    // 0.08f lies slightly below 0.08, so the truncated count is 3839 samples, not 3840. The
    // tolerance leaves room for the difference.
    render (voice, static_cast<double> (params.glide));
    // Progress is measured in hertz, not in semitones: from 65.4 towards 130.8, 99% is about
    // 130.2.
    EXPECT_NEAR ((voice.getFrequency() - from) / (to - from), 0.99, 1e-4);
}

TEST (SynthVoice, glideOfTenMicrosecondsOrLessJumps)
{
    struct Case
    {
        float glide;
        bool jumps;
    };
    // At 48000 Hz a sample lasts about 20.8 microseconds, longer than the 20 microsecond glide.
    // Only exact equality tells a jump from a glide this fast, which comes close to the target
    // without being on it.
    for (const auto& c : { Case { 0.0f, true }, Case { 1e-5f, true }, Case { 2e-5f, false } })
    {
        SynthParams params;
        params.glide = c.glide;
        auto voice = voiceAt (48000.0, params);
        voice.triggerNote (36, 100, false, false);
        voice.renderSample();
        voice.triggerNote (60, 100, false, true);
        voice.renderSample();
        EXPECT_EQ (voice.getFrequency() == voice.getTargetFrequency(), c.jumps) << "glide " << c.glide;
    }
}

TEST (SynthVoice, heldNoteSettlesAtTheFamilySustainWhileTheCutoffReturns)
{
    struct Case
    {
        int family;
        double sustain;
    };
    // The bare 2 has to settle at the same sustain as familySub.
    for (const auto& c : { Case { familySub, 0.18 }, Case { familyAcid, 0.36 }, Case { 2, 0.18 } })
    {
        auto voice = voiceAt (44100.0, {}, c.family);
        voice.triggerNote (36, 127, true, false);
        render (voice, 0.01);
        EXPECT_GT (ladderCutoff (voice), 600.0) << "family " << c.family;

        // Two seconds let both envelopes settle: the amp level stays at its sustain, while nothing
        // is left of the filter's opening and the cutoff is back at the default 500 Hz.
        render (voice, 2.0);
        EXPECT_NEAR (voice.getAmpEnvelope().level, c.sustain, 1e-9) << "family " << c.family;
        EXPECT_NEAR (ladderCutoff (voice), 500.0, 1e-3) << "family " << c.family;
    }
}

TEST (SynthVoice, settingsAndFamilyMoveWithinOnePercentInTwelveMilliseconds)
{
    constexpr double rate = 48000.0;
    // Feedback is a family factor times resonance times the maximum. The factor is 0.22 for
    // familySub and 1 for familyAcid, and 0.25 is the default resonance, so each case below
    // changes just one of the two.
    const auto subFeedback = 0.22 * 0.25 * ladderMaxFeedback;

    struct Case
    {
        const char* name;
        void (*change) (SynthVoice&);
        double targetFeedback;
    };
    const Case cases[] = {
        { "family", [] (SynthVoice& v) { v.setFamily (familyAcid); }, 0.25 * ladderMaxFeedback },
        { "resonance",
          [] (SynthVoice& v)
          {
              SynthParams params;
              params.resonance = 1.0f;
              v.setParams (params);
          },
          0.22 * ladderMaxFeedback },
    };

    for (const auto& c : cases)
    {
        auto voice = voiceAt (rate);
        voice.triggerNote (36, 100, false, false);
        voice.renderSample();
        EXPECT_NEAR (voice.getLadder().feedback, subFeedback, 1e-12) << c.name;

        c.change (voice);
        voice.renderSample();
        // The share of the way covered by one sample. Covering 99% in 576 samples takes about 0.8%
        // per sample, so a value between 0 and 0.02 shows a gradual start and not a jump.
        const auto firstStep = (voice.getLadder().feedback - subFeedback) / (c.targetFeedback - subFeedback);
        EXPECT_GT (firstStep, 0.0) << c.name;
        EXPECT_LT (firstStep, 0.02) << c.name;

        // The sample rendered above counts towards the 12 ms, so its duration is taken off.
        render (voice, 0.012 - 1.0 / rate);
        const auto moved = (voice.getLadder().feedback - subFeedback) / (c.targetFeedback - subFeedback);
        EXPECT_NEAR (moved, 0.99, 1e-3) << c.name;
    }
}

TEST (SynthVoice, firstNoteAfterResetFadesInOverAboutFourMilliseconds)
{
    constexpr double rate = 48000.0;
    auto voice = voiceAt (rate);
    voice.triggerNote (36, 127, false, false);
    voice.renderSample();
    // Velocity 127 aims at a gain of 1. Covering 99% in 192 samples moves about 2.4% in the first
    // one, just under this limit.
    EXPECT_LT (voice.getVelocityGain(), 0.03);

    render (voice, 0.004 - 1.0 / rate);
    EXPECT_NEAR (voice.getVelocityGain(), 0.99, 1e-3);

    // Later notes start from the previous note's gain and move to their own.
    render (voice, 0.1);
    voice.releaseNote (-1);
    render (voice, 0.1);
    voice.triggerNote (36, 1, false, false);
    voice.renderSample();
    // One sample into the quiet note the gain is still near the 1 of the loud note, so a release
    // does not reset it.
    EXPECT_GT (voice.getVelocityGain(), 0.97);
    render (voice, 0.05);
    // Velocity 1 gives 0.35 + 0.65 / 127, about 0.355, and 127 gives 1.
    EXPECT_NEAR (voice.getVelocityGain(), 0.35 + 0.65 / 127.0, 1e-9);
}

TEST (SynthVoice, cutoffStaysBetweenTwentyHertzAndItsCeiling)
{
    struct Case
    {
        double rate;
        float cutoff;
        float envMod;
        double lowest, highest;
    };
    // The ceiling is the smaller of 18000 Hz and 0.4 of the rate: 0.4 * 44100 is 17640, but 0.4 *
    // 96000 would be 38400, so 18000 applies there. Where lowest and highest agree, the cutoff
    // must not move at all.
    const Case cases[] = {
        { 8000.0, 18000.0f, 1.0f, 3200.0, 3200.0 },  // 0.4 of the rate
        { 44100.0, 9000.0f, 1.0f, 9000.0, 17640.0 }, // 0.4 of the rate
        { 96000.0, 9000.0f, 1.0f, 9000.0, 18000.0 }, // the cutoff's top
        { 44100.0, 20.0f, 0.0f, 20.0, 20.0 },        // the cutoff's bottom
        { 384000.0, 18000.0f, 1.0f, 18000.0, 18000.0 },
    };

    for (const auto& c : cases)
    {
        SynthParams params;
        params.cutoff = c.cutoff;
        params.envMod = c.envMod;
        params.accent = 1.0f;
        auto voice = voiceAt (c.rate, params, familyAcid);
        voice.triggerNote (60, 127, true, false);

        double lowest = std::numeric_limits<double>::infinity();
        double highest = 0.0;
        // As many samples as the rate make one second. The extremes are taken from each sample, so
        // even a single one past a limit fails.
        for (int i = 0; i < static_cast<int> (c.rate); ++i)
        {
            voice.renderSample();
            lowest = std::min (lowest, ladderCutoff (voice));
            highest = std::max (highest, ladderCutoff (voice));
        }

        EXPECT_NEAR (lowest, c.lowest, c.lowest * 1e-6) << "rate " << c.rate << " cutoff " << c.cutoff;
        EXPECT_NEAR (highest, c.highest, c.highest * 1e-6) << "rate " << c.rate << " cutoff " << c.cutoff;
    }
}

TEST (SynthVoice, soundSwitchAndVolumeSilenceTheNote)
{
    auto voice = voiceAt (44100.0);
    voice.triggerNote (36, 100, false, false);
    EXPECT_GT (peakOf (render (voice, 0.2)), 0.05);

    SynthParams muted;
    muted.sound = false;
    voice.setParams (muted);
    // Rendered and dropped to let the fade finish. After it the peak has to be exactly 0, so the
    // level must reach its target and not just approach it.
    render (voice, 0.05);
    EXPECT_EQ (peakOf (render (voice, 0.05)), 0.0);

    // The sound switch is back at its default, on, so from here the volume alone silences the held
    // note.
    SynthParams silent;
    silent.volume = 0.0f;
    voice.setParams (silent);
    render (voice, 0.1);
    EXPECT_EQ (peakOf (render (voice, 0.05)), 0.0);
}

TEST (SynthVoice, outputStaysFiniteAndBoundedForExtremeSettings)
{
    // The values follow the declaration order of SynthParams, so reordering its float fields would
    // change these settings without a compile error. wildest goes far beyond the normal ranges and
    // is handed to the voice as it is.
    SynthParams loudest { 1.0f, 18000.0f, 1.0f, 1.0f, 2.0f, 1.0f, 1.0f, 0.5f, true };
    SynthParams darkest { 1.0f, 20.0f, 1.0f, 1.0f, 0.03f, 1.0f, 1.0f, 0.0f, true };
    SynthParams wildest { 1e9f, -1e9f, 1e9f, 1e9f, 0.0f, 1e9f, 1e9f, 1e9f, true };

    for (const auto rate : { 8000.0, 384000.0 })
        for (const auto& params : { loudest, darkest, wildest })
            for (const auto family : { familySub, familyAcid })
            {
                auto voice = voiceAt (rate, params, family);
                // No note is released in between, so the later ones slide across nearly the full
                // pitch range.
                for (const auto note : { 0, 127, 24, 100 })
                {
                    voice.triggerNote (note, 127, true, true);
                    const auto samples = render (voice, 0.1);
                    const auto finite =
                        std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
                    ASSERT_TRUE (finite) << "rate " << rate << " note " << note;
                    // The output stage's ceiling of 0.52 x 1.45, through the decimator's largest gain.
                    EXPECT_LE (peakOf (samples), 1.4) << "rate " << rate << " note " << note;
                }
                voice.releaseNote (-1);
                EXPECT_LE (peakOf (render (voice, 0.1)), 1.4) << "rate " << rate;
            }
}
TEST (SynthVoice, settledCutoffIsTheSinglePrecisionLogarithmExponentiated)
{
    SynthParams params;
    params.cutoff = 1234.5f;
    // Without envelope modulation the ladder rests on the set cutoff, so a single sample shows the
    // settled gain.
    params.envMod = 0.0f;
    auto voice = voiceAt (48000.0, params);
    voice.renderSample();

    // Takes the logarithm in float and the exponential in double, because EXPECT_EQ needs each
    // rounding to match the voice's own. A double logarithm could differ in the low bits.
    const auto cutoff = portable::exp (static_cast<double> (portable::log (params.cutoff)));
    // 4.0 * 48000.0 is the oversampled rate, the same one that ladderCutoff() multiplies back in.
    const auto g = portable::tan (std::numbers::pi * cutoff / (4.0 * 48000.0));
    EXPECT_EQ (voice.getLadder().gain, g / (1.0 + g));
}

TEST (SynthVoice, envModOpensTheCutoffByTheFamilysOctavesAtTheEnvelopePeak)
{
    struct Case
    {
        int family;
        bool accent;
        double octaves;
    };
    // Full accent widens the opening by a factor of 1.65: 2 octaves become 3.3 and 5 become 8.25.
    const Case cases[] = {
        { familySub, false, 2.0 }, { familySub, true, 3.3 }, { familyAcid, false, 5.0 }, { familyAcid, true, 8.25 }
    };
    for (const auto& c : cases)
    {
        SynthParams params;
        // Low enough to keep the peak below the ceiling: 50 Hz raised by 8.25 octaves is about
        // 15222 Hz, under 18000.
        params.cutoff = 50.0f;
        params.envMod = 1.0f;
        params.accent = 1.0f;
        auto voice = voiceAt (48000.0, params, c.family);
        voice.triggerNote (36, 127, c.accent, false);
        render (voice, 0.5);

        // A retrigger with the accent flag settled: the envelope's peak of 1 shows the full opening.
        voice.triggerNote (36, 127, c.accent, false);
        double peak = 0.0;
        // 480 samples are 10 ms, within which the envelope has to pass its peak.
        for (int i = 0; i < 480; ++i)
        {
            voice.renderSample();
            peak = std::max (peak, ladderCutoff (voice));
        }
        // std::log of a float stays in single precision, like the voice's own cutoff logarithm.
        // Its rounding error can reach about 1.2e-7 here, far more than the relative tolerance of
        // 1e-9, so a double logarithm could fail.
        const auto expected = std::exp2 (c.octaves) * std::exp (static_cast<double> (std::log (50.0f)));
        EXPECT_NEAR (peak, expected, expected * 1e-9) << "family " << c.family << " accent " << c.accent;
    }
}

TEST (SynthVoice, legatoNoteTakesItsOwnVelocity)
{
    auto voice = voiceAt (48000.0, {}, familyAcid);
    voice.triggerNote (36, 127, false, false);
    render (voice, 0.1);
    voice.triggerNote (48, 1, true, true);
    // If the note had retriggered, the check below would say nothing about legato notes.
    ASSERT_TRUE (voice.isSliding());
    render (voice, 0.05);
    // The same gain as for the unaccented velocity 1 after a release, so neither the slide nor the
    // accent flag alters it.
    EXPECT_NEAR (voice.getVelocityGain(), 0.35 + 0.65 / 127.0, 1e-9);
}

} // namespace kestovan
