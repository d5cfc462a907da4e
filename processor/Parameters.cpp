#include "Parameters.h"

#include "HostParameter.h"

#include "pattern/MusicalTables.h"

namespace kestovan
{
namespace
{
    // JUCE sorts Audio Unit parameters by this hint first, so parameters added in a later release
    // need a higher one to leave the existing order alone.
    constexpr int versionHint = 1;

    juce::ParameterID idAt (int index)
    {
        return { parameterIds[static_cast<std::size_t> (index)], versionHint };
    }

    template <typename Names> juce::StringArray toStringArray (const Names& names)
    {
        juce::StringArray result;
        for (const auto& name : names)
            result.add (juce::String (std::string (name)));
        return result;
    }

    // The order of scaleTable becomes the item index, and JUCE stores a choice as that index, so
    // reordering the table changes what a saved value selects.
    juce::StringArray scaleNames()
    {
        juce::StringArray result;
        for (const auto& scale : scaleTable)
            result.add (juce::String (std::string (scale.name)));
        return result;
    }

    class LayoutBuilder
    {
    public:
        void addChoiceParameter (const char* name, const juce::StringArray& items, int defaultItem)
        {
            layout.add (
                std::make_unique<HostParameter<juce::AudioParameterChoice>> (idAt (next++), name, items, defaultItem));
        }

        void addIntParameter (const char* name, int minimum, int maximum, int defaultValue)
        {
            layout.add (std::make_unique<HostParameter<juce::AudioParameterInt>> (idAt (next++), name, minimum, maximum,
                                                                                  defaultValue));
        }

        void addBoolParameter (const char* name, bool defaultValue)
        {
            layout.add (std::make_unique<HostParameter<juce::AudioParameterBool>> (idAt (next++), name, defaultValue));
        }

        // A centre strictly inside the range puts that value at the middle of the normalised range.
        void addFloatParameter (const char* name, float minimum, float maximum, float defaultValue, float centre)
        {
            juce::NormalisableRange<float> range (minimum, maximum, 0.0f, 1.0f);
            if (minimum < centre && centre < maximum)
                range.setSkewForCentre (centre);

            layout.add (
                std::make_unique<HostParameter<juce::AudioParameterFloat>> (idAt (next++), name, range, defaultValue));
        }

        juce::AudioProcessorValueTreeState::ParameterLayout finish()
        {
            // This catches a missing or surplus call in debug builds only, and it can't see two
            // calls that changed places.
            jassert (next == numParameters);
            // The layout owns its parameters and can't be copied, so the builder is spent after
            // this call.
            return std::move (layout);
        }

    private:
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        int next = 0;
    };
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    LayoutBuilder builder;

    builder.addChoiceParameter ("Root", toStringArray (rootNames), 0);
    builder.addChoiceParameter ("Scale", scaleNames(), 1);
    builder.addChoiceParameter ("Family", toStringArray (familyNames), 0);
    builder.addChoiceParameter ("Feel", toStringArray (feelNames), 2);
    // The default is an item index, not a bar count: 1 selects "2".
    builder.addChoiceParameter ("Bars", { "1", "2", "4", "8" }, 1);
    builder.addIntParameter ("Octave", -3, 3, 0);
    // Each seed is split because a float holds every whole number only up to 2^24, while a 16-bit
    // half always fits. With the high half counting 65536s, the variation defaults give 1 * 65536
    // + 2354 = 67890.
    builder.addIntParameter ("Style seed low 16 bits", 0, 65535, 12345);
    builder.addIntParameter ("Style seed high 16 bits", 0, 65535, 0);
    builder.addIntParameter ("Variation seed low 16 bits", 0, 65535, 2354);
    builder.addIntParameter ("Variation seed high 16 bits", 0, 65535, 1);

    for (const auto* name :
         { "Lock Root", "Lock Scale", "Lock Style", "Lock Family", "Lock Feel", "Lock Bars", "Lock Octave" })
        builder.addBoolParameter (name, false);

    builder.addFloatParameter ("Volume", 0.0f, 1.0f, 0.55f, 0.0f);
    // The centre puts 600 Hz at normalised 0.5, where a linear range would have 9010 Hz.
    builder.addFloatParameter ("Cutoff", 20.0f, 18000.0f, 500.0f, 600.0f);
    builder.addFloatParameter ("Resonance", 0.0f, 1.0f, 0.25f, 0.0f);
    builder.addFloatParameter ("Env Mod", 0.0f, 1.0f, 0.5f, 0.0f);
    builder.addFloatParameter ("Decay", 0.03f, 2.0f, 0.25f, 0.3f);
    builder.addFloatParameter ("Accent", 0.0f, 1.0f, 0.5f, 0.0f);
    builder.addFloatParameter ("Drive", 0.0f, 1.0f, 0.2f, 0.0f);
    builder.addFloatParameter ("Glide", 0.0f, 0.5f, 0.08f, 0.08f);
    builder.addBoolParameter ("Sound", true);
    builder.addFloatParameter ("Local Tempo", 40.0f, 300.0f, 120.0f, 0.0f);
    builder.addBoolParameter ("Local Play", false);
    builder.addBoolParameter ("Roll trigger", false);

    return builder.finish();
}
} // namespace kestovan
