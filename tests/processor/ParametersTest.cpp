#include "ProcessorHarness.h"

#include "processor/ParameterCache.h"

#include <gtest/gtest.h>

namespace kestovan
{
namespace
{
    // gtest builds a new fixture for each test, so values written in one test do not reach the
    // next.
    class Parameters : public ::testing::Test
    {
    protected:
        // Looks the parameter up by the identifier at this index and dereferences the result, so
        // the index must be valid and its identifier must exist in the tree.
        juce::RangedAudioParameter& parameter (int index)
        {
            return *processor.parameters.getParameter (parameterIds[static_cast<std::size_t> (index)]);
        }

        KestovanProcessor processor;
        // Must stay below the processor: members are constructed in declaration order, and the
        // cache is built from the processor's parameters. Destruction runs in reverse, so the
        // cache also goes first.
        ParameterCache cache { processor.parameters };
    };
} // namespace

TEST_F (Parameters, layoutHasTheIdentifiersNamesAndDefaultsInOrder)
{
    enum class Kind
    {
        Choice,
        Int,
        Bool,
        Float
    };
    struct Expected
    {
        const char* id;
        const char* name;
        Kind kind;
        float minimum, maximum, defaultValue;
    };
    // Row i is compared with the processor's parameter i and with parameterIds[i], so the order of
    // the rows is part of the check. For choices the numbers are item indices, so the bars default
    // 1 means two bars. The default variation 67890 appears as 1 * 65536 + 2354.
    const Expected expected[] = {
        { "root", "Root", Kind::Choice, 0, 11, 0 },
        { "scale", "Scale", Kind::Choice, 0, 6, 1 },
        { "family", "Family", Kind::Choice, 0, 1, 0 },
        { "feel", "Feel", Kind::Choice, 0, 6, 2 },
        { "bars", "Bars", Kind::Choice, 0, 3, 1 },
        { "octave", "Octave", Kind::Int, -3, 3, 0 },
        { "styleLo", "Style seed low 16 bits", Kind::Int, 0, 65535, 12345 },
        { "styleHi", "Style seed high 16 bits", Kind::Int, 0, 65535, 0 },
        { "variationLo", "Variation seed low 16 bits", Kind::Int, 0, 65535, 2354 },
        { "variationHi", "Variation seed high 16 bits", Kind::Int, 0, 65535, 1 },
        { "lockRoot", "Lock Root", Kind::Bool, 0, 1, 0 },
        { "lockScale", "Lock Scale", Kind::Bool, 0, 1, 0 },
        { "lockStyle", "Lock Style", Kind::Bool, 0, 1, 0 },
        { "lockFamily", "Lock Family", Kind::Bool, 0, 1, 0 },
        { "lockFeel", "Lock Feel", Kind::Bool, 0, 1, 0 },
        { "lockBars", "Lock Bars", Kind::Bool, 0, 1, 0 },
        { "lockOctave", "Lock Octave", Kind::Bool, 0, 1, 0 },
        { "volume", "Volume", Kind::Float, 0, 1, 0.55f },
        { "cutoff", "Cutoff", Kind::Float, 20, 18000, 500 },
        { "resonance", "Resonance", Kind::Float, 0, 1, 0.25f },
        { "envMod", "Env Mod", Kind::Float, 0, 1, 0.5f },
        { "decay", "Decay", Kind::Float, 0.03f, 2, 0.25f },
        { "accent", "Accent", Kind::Float, 0, 1, 0.5f },
        { "drive", "Drive", Kind::Float, 0, 1, 0.2f },
        { "glide", "Glide", Kind::Float, 0, 0.5f, 0.08f },
        { "sound", "Sound", Kind::Bool, 0, 1, 1 },
        { "localTempo", "Local Tempo", Kind::Float, 40, 300, 120 },
        { "localPlay", "Local Play", Kind::Bool, 0, 1, 0 },
        { "rollTrigger", "Roll trigger", Kind::Bool, 0, 1, 0 },
    };
    // Whatever is not a choice, int or bool counts as Float, so that kind is found by exclusion.
    const auto kindOf = [] (juce::AudioProcessorParameter* p)
    {
        if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr)
            return Kind::Choice;
        if (dynamic_cast<juce::AudioParameterInt*> (p) != nullptr)
            return Kind::Int;
        return dynamic_cast<juce::AudioParameterBool*> (p) != nullptr ? Kind::Bool : Kind::Float;
    };

    const auto& all = processor.getParameters();
    // Fatal, because the loop below indexes the processor's list up to numParameters.
    ASSERT_EQ (all.size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& e = expected[i];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), juce::String (e.id));
        EXPECT_STREQ (parameterIds[static_cast<std::size_t> (i)], e.id);
        // 100 is the maximum length of the returned name, well above the longest one here, so no
        // name is cut short.
        EXPECT_EQ (ranged->getName (100), juce::String (e.name));
        EXPECT_EQ (ranged->getVersionHint(), 1) << e.id;
        EXPECT_TRUE (kindOf (ranged) == e.kind) << e.id;
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().start, e.minimum) << e.id;
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().end, e.maximum) << e.id;
        EXPECT_EQ (ranged->getLabel(), juce::String()) << e.id;
        EXPECT_TRUE (ranged->isAutomatable()) << e.id;
        // JUCE keeps the default in normalised form from 0 to 1, so it is converted back to plain
        // units before comparing. The cache on the next line already reports plain units.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), e.defaultValue) << e.id;
        EXPECT_FLOAT_EQ (cache.valueAt (i), e.defaultValue) << e.id;
    }

    // The order of the items matters as much as their text, because a choice parameter stores only
    // the index. The cast to a reference throws if the parameter is not a choice.
    const auto items = [this] (int index)
    { return dynamic_cast<juce::AudioParameterChoice&> (parameter (index)).choices.joinIntoString (","); };
    EXPECT_EQ (items (parameterIndex::root), "C,C#,D,D#,E,F,F#,G,G#,A,A#,B");
    EXPECT_EQ (items (parameterIndex::scale),
               "Melodic minor,Natural minor,Phrygian,Dorian,Harmonic minor,Minor pentatonic,Blues");
    EXPECT_EQ (items (parameterIndex::family), "Sub,Acid");
    EXPECT_EQ (items (parameterIndex::feel), "Random,Sparse,Balanced,Busy,Rolling,Syncopated,Stabby");
    EXPECT_EQ (items (parameterIndex::bars), "1,2,4,8");
}

TEST_F (Parameters, defaultsGiveDefaultRequestAndSound)
{
    // Ties the parameter defaults to the defaults of PatternRequest, which are defined separately;
    // changing one without the other fails here.
    EXPECT_EQ (cache.getRequest(), PatternRequest {});

    const auto sound = cache.getSynthParams();
    EXPECT_FLOAT_EQ (sound.volume, 0.55f);
    EXPECT_FLOAT_EQ (sound.cutoff, 500.0f);
    EXPECT_FLOAT_EQ (sound.resonance, 0.25f);
    EXPECT_FLOAT_EQ (sound.envMod, 0.5f);
    EXPECT_FLOAT_EQ (sound.decay, 0.25f);
    EXPECT_FLOAT_EQ (sound.accent, 0.5f);
    EXPECT_FLOAT_EQ (sound.drive, 0.2f);
    EXPECT_FLOAT_EQ (sound.glide, 0.08f);
    EXPECT_TRUE (sound.sound);
}

TEST_F (Parameters, skewedRangesPlaceTheirCentreInTheMiddle)
{
    EXPECT_NEAR (parameter (parameterIndex::glide).getDefaultValue(), 0.5f, 1e-6f) << "glide defaults to its centre";
    EXPECT_LT (parameter (parameterIndex::cutoff).getDefaultValue(), 0.5f) << "cutoff 500 lies below its centre 600";
    EXPECT_NEAR (parameter (parameterIndex::cutoff).convertTo0to1 (600.0f), 0.5f, 1e-6f);
    EXPECT_NEAR (parameter (parameterIndex::decay).convertTo0to1 (0.3f), 0.5f, 1e-6f);
    // The skew that puts a centre at 0.5 is log 0.5 / log p, where p is the centre's linear
    // position in the range. For cutoff p = (600 - 20) / (18000 - 20) = 0.03226, which gives
    // 0.20185.
    EXPECT_NEAR (parameter (parameterIndex::cutoff).getNormalisableRange().skew, 0.2018491f, 1e-6f);
    EXPECT_NEAR (parameter (parameterIndex::decay).getNormalisableRange().skew, 0.3487767f, 1e-6f);
    EXPECT_NEAR (parameter (parameterIndex::glide).getNormalisableRange().skew, 0.3782354f, 1e-6f);
    // A skew of 1 leaves the range linear.
    EXPECT_FLOAT_EQ (parameter (parameterIndex::volume).getNormalisableRange().skew, 1.0f);
}

TEST (RequestFromValues, roundsAndMapsBarsAndSeedHalves)
{
    struct Case
    {
        float barsValue;
        int expectedBars;
    };
    // The value is rounded to an item index, limited to 0 to 3, and then looked up in 1, 2, 4, 8.
    // So 2.5 becomes item 3 and 8 bars, 1.4 becomes item 1 and 2 bars, while 7 and -1 end on the
    // last and first item.
    for (const auto& c :
         { Case { 0, 1 }, Case { 3, 8 }, Case { 7, 8 }, Case { -1, 1 }, Case { 2.5f, 8 }, Case { 1.4f, 2 } })
    {
        std::array<float, numParameters> values {};
        values[parameterIndex::bars] = c.barsValue;
        EXPECT_EQ (requestFromValues (values).settings.bars, c.expectedBars) << c.barsValue;
    }

    std::array<float, numParameters> values {};
    // Halves round away from zero, 2.5 to 3 and -2.5 to -3; rounding to even would give 2 and -2.
    values[parameterIndex::root] = 2.5f;
    values[parameterIndex::octave] = -2.5f;
    values[parameterIndex::feel] = std::numeric_limits<float>::quiet_NaN();
    values[parameterIndex::scale] = 1e10f;
    // The high half counts in units of 65536: 65535 * 65536 + 65535 = 4294967295, the largest
    // 32-bit seed, and 1 * 65536 + 0 = 65536 for the variation.
    values[parameterIndex::styleLo] = 65535;
    values[parameterIndex::styleHi] = 65535;
    values[parameterIndex::variationLo] = 0;
    values[parameterIndex::variationHi] = 1;
    const auto request = requestFromValues (values);
    EXPECT_EQ (request.settings.root, 3);
    EXPECT_EQ (request.settings.octave, -3);
    EXPECT_EQ (request.settings.feel, 0) << "not finite gives 0";
    EXPECT_EQ (request.settings.scale, 0) << "outside the 32-bit range gives 0";
    EXPECT_EQ (request.seeds.style, 4294967295U);
    EXPECT_EQ (request.seeds.variation, 65536U);
}

TEST_F (Parameters, writtenRequestReadsBackWithBarsItemAndSeedHalves)
{
    // Uses values at the ends of their ranges, so a seed half that is cut off or swapped with the
    // other would show.
    PatternRequest request { { 11, 6, 1, 6, 8, -3 }, { 4294967295U, 65536U } };
    writeRequestToParameters (processor.parameters, request);

    // Eight bars are the fourth item, so the stored value is index 3 and not the count itself.
    EXPECT_EQ (cache.valueAt (parameterIndex::bars), 3.0f);
    EXPECT_EQ (cache.valueAt (parameterIndex::styleLo), 65535.0f);
    EXPECT_EQ (cache.valueAt (parameterIndex::styleHi), 65535.0f);
    EXPECT_EQ (cache.valueAt (parameterIndex::variationLo), 0.0f);
    EXPECT_EQ (cache.valueAt (parameterIndex::variationHi), 1.0f);
    EXPECT_EQ (cache.getRequest(), request);

    request.settings.bars = 2;
    writeRequestToParameters (processor.parameters, request);
    EXPECT_EQ (cache.valueAt (parameterIndex::bars), 1.0f);

    request.settings.bars = 3; // not a bar count: the first item
    writeRequestToParameters (processor.parameters, request);
    EXPECT_EQ (cache.valueAt (parameterIndex::bars), 0.0f);
}

TEST_F (Parameters, switchesAtExactlyHalfAreOff)
{
    // A switch parameter only ever holds 0 or 1; a raw 0.5 probes the threshold itself.
    for (const auto* id :
         { "lockRoot", "lockScale", "lockStyle", "lockFamily", "lockFeel", "lockBars", "lockOctave", "sound" })
        processor.parameters.getRawParameterValue (id)->store (0.5f);

    const auto locks = cache.getLocks();
    EXPECT_FALSE (locks.root || locks.scale || locks.style || locks.family || locks.feel || locks.bars || locks.octave);
    EXPECT_FALSE (cache.getSynthParams().sound);

    // A switch counts as on only above 0.5. The bars lock is still at exactly 0.5 and stays off,
    // so the two are also shown to be read separately.
    processor.parameters.getRawParameterValue ("lockFeel")->store (0.51f);
    EXPECT_TRUE (cache.getLocks().feel);
    EXPECT_FALSE (cache.getLocks().bars);
}

TEST_F (Parameters, outOfRangeWriteSetsTheNearestEnd)
{
    // The value is given in plain units and not as a normalised 0 to 1: 350 is limited to the
    // tempo's maximum of 300.
    setParameterValue (processor.parameters, parameterIndex::localTempo, 350.0f);
    EXPECT_FLOAT_EQ (cache.valueAt (parameterIndex::localTempo), 300.0f);
    setParameterValue (processor.parameters, parameterIndex::octave, -9.0f);
    EXPECT_FLOAT_EQ (cache.valueAt (parameterIndex::octave), -3.0f);
}

TEST_F (Parameters, everyWriteIsItsOwnGestureEvenWhenNothingChanges)
{
    // Must exist before the write, because it counts only the gestures that happen during its
    // lifetime.
    const ScopedGestureCount gestures (processor);
    writeRequestToParameters (processor.parameters, cache.getRequest());

    // Ten parameters make up a request: six settings and two halves for each of the two seeds.
    // Equal begins and ends show that no gesture is left open.
    EXPECT_EQ (gestures.begins, 10);
    EXPECT_EQ (gestures.ends, 10);
    EXPECT_EQ (cache.getRequest(), PatternRequest {});
}
} // namespace kestovan

namespace kestovan
{
namespace
{
    // A value for each parameter that is neither its default nor an end of its range, in its own terms.
    float offDefaultValue (juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        const auto value = parameter.convertFrom0to1 (0.3f);
        if (parameter.isBoolean())
            return parameter.getDefaultValue() >= 0.5f ? 0.0f : 1.0f;
        return value != parameter.convertFrom0to1 (parameter.getDefaultValue()) ? value : range.end;
    }

    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
} // namespace

TEST_F (Parameters, aTextThatNamesNoValueLeavesEveryParameterAsItIs)
{
    for (int i = 0; i < numParameters; ++i)
    {
        auto& p = parameter (i);
        const auto held = offDefaultValue (p);
        setParameterValue (processor.parameters, i, held);
        ASSERT_EQ (cache.valueAt (i), held) << p.paramID;

        for (const auto* text : { "nan", "NaN", "inf", "-inf", "+inf", "", " ", "abc", "-", "." })
        {
            // What a VST3 host's text-to-value gives, which the host then sets.
            const auto normalised = p.getValueForText (text);
            EXPECT_EQ (normalised, p.getValue()) << p.paramID << " \"" << text << "\"";
            p.setValueNotifyingHost (normalised);
            EXPECT_EQ (cache.valueAt (i), held) << p.paramID << " \"" << text << "\"";
        }
    }

    // A number too large for any floating-point type is no value either.
    for (const auto index : { parameterIndex::volume, parameterIndex::cutoff, parameterIndex::localTempo })
        for (const auto* text : { "1e999", "-1e400" })
            EXPECT_EQ (parameter (index).getValueForText (text), parameter (index).getValue()) << index << text;
}

TEST_F (Parameters, aTextIsReadAsTheParameterKindReadsIt)
{
    struct Case
    {
        int index;
        const char* text;
        float value;
    };
    const Case cases[] = {
        { parameterIndex::volume, "0.75", 0.75f },
        { parameterIndex::volume, "1e30", 1.0f },
        { parameterIndex::volume, "-2", 0.0f },
        { parameterIndex::cutoff, "1234.5", 1234.5f },
        { parameterIndex::cutoff, "1e300", 18000.0f },
        { parameterIndex::decay, " 0.5 s", 0.5f },
        { parameterIndex::localTempo, "+140", 140.0f },
        { parameterIndex::octave, "2", 2.0f },
        { parameterIndex::octave, "+1", 1.0f },
        { parameterIndex::octave, "-7", -3.0f },
        { parameterIndex::octave, "2.7", 2.0f },
        { parameterIndex::styleLo, "99999999999", 65535.0f },
        { parameterIndex::styleHi, "65535", 65535.0f },
        { parameterIndex::lockRoot, "on", 1.0f },
        { parameterIndex::lockRoot, "Off", 0.0f },
        { parameterIndex::lockRoot, "YES", 1.0f },
        { parameterIndex::lockRoot, "2", 1.0f },
        { parameterIndex::sound, "0", 0.0f },
        { parameterIndex::root, "C#", 1.0f },
        { parameterIndex::scale, "Dorian", 3.0f },
        { parameterIndex::bars, "8", 3.0f },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (c.index);
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValueForText (c.text)), c.value)
            << p.paramID << " \"" << c.text << "\"";
    }

    // A choice's text names one of its items; a switch's a word or a number.
    for (const auto& [index, text] :
         { std::pair { parameterIndex::root, "H" }, std::pair { parameterIndex::bars, "3" },
           std::pair { parameterIndex::scale, "dorian" }, std::pair { parameterIndex::sound, "maybe" } })
        EXPECT_EQ (parameter (index).getValueForText (text), parameter (index).getValue()) << index << " " << text;
}

TEST_F (Parameters, aHostsNormalisedValueKeepsEveryParameterFiniteAndInItsRange)
{
    for (int i = 0; i < numParameters; ++i)
    {
        auto& p = parameter (i);
        const auto& range = p.getNormalisableRange();
        const auto held = offDefaultValue (p);

        for (const auto value : { notANumber, infinity, -infinity, 2.0f, -1.0f, 1e30f, -1e30f })
        {
            setParameterValue (processor.parameters, i, held);
            // As JUCE's VST3 wrapper passes a host's value on.
            p.setValueNotifyingHost (value);

            const auto raw = cache.valueAt (i);
            EXPECT_TRUE (std::isfinite (p.getValue()) && p.getValue() >= 0.0f && p.getValue() <= 1.0f)
                << p.paramID << " " << value << ": " << p.getValue();
            EXPECT_TRUE (std::isfinite (raw) && raw >= range.start && raw <= range.end)
                << p.paramID << " " << value << ": " << raw;
            EXPECT_EQ (p.convertFrom0to1 (p.getValue()), raw) << p.paramID << " " << value;

            // A value that is no number changes nothing; a switch, which is on from one half up, reads it
            // as off. Any other value beyond the range sets the nearest end.
            const auto expected = std::isnan (value) ? (p.isBoolean() ? 0.0f : held)
                                  : value > 0.5f     ? range.end
                                                     : range.start;
            EXPECT_EQ (raw, expected) << p.paramID << " " << value;
        }
    }
}
} // namespace kestovan
