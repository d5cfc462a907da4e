// Hands the whole instrument arbitrary stored states, as a host restoring a project does, then saves
// it and plays one block. A state is refused without a trace or taken whole, and what is taken saves
// back as the same state, here and in another instance.
#include "FuzzCheck.h"
#include "ModelChecks.h"

#include "pattern/ModelXml.h"
#include "processor/KestovanProcessor.h"
#include "processor/PluginState.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace kestovan
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 64;

    class PlayingTransport : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (133.0);
            info.setPpqPosition (1.75);
            return info;
        }
    };

    juce::MemoryBlock saveState (KestovanProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void loadState (KestovanProcessor& processor, const void* data, std::size_t size)
    {
        processor.setStateInformation (data, static_cast<int> (std::min<std::size_t> (size, INT_MAX)));
    }

    void loadState (KestovanProcessor& processor, const juce::MemoryBlock& block)
    {
        loadState (processor, block.getData(), block.getSize());
    }

    juce::ValueTree stateTree (const void* data, std::size_t size)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (data, static_cast<int> (size));
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree {};
    }

    std::unique_ptr<ModelState> modelOf (const juce::ValueTree& state)
    {
        auto model = std::make_unique<ModelState>();
        return modelFromTree (state.getChildWithName (modelXml::modelType), *model) ? std::move (model) : nullptr;
    }

    // A saved parameter holds the stored value as its own kind keeps it: the same whole number, or a
    // continuous value within the precision of its range. (JUCE saves the loaded text itself while a
    // parameter keeps the value it had, so a whole-number parameter may save 3.4 for its 3.)
    bool holdsStoredValue (const juce::RangedAudioParameter& parameter, double stored, double held)
    {
        const auto& range = parameter.getNormalisableRange();
        const auto start = static_cast<double> (range.start);
        const auto end = static_cast<double> (range.end);

        if (parameter.isDiscrete() || dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr)
            return std::round (held) == std::round (stored);

        return std::abs (held - std::clamp (stored, start, end)) <= 1e-5 * (end - start);
    }

    bool parametersHoldStoredValues (const juce::ValueTree& stored, const juce::ValueTree& saved,
                                     juce::AudioProcessorValueTreeState& parameters)
    {
        const auto storedParameters = stored.getChildWithName (pluginState::parametersType);
        const auto savedParameters = saved.getChildWithName (pluginState::parametersType);
        if (savedParameters.getNumChildren() != storedParameters.getNumChildren())
            return false;

        for (const auto& child : storedParameters)
        {
            const auto id = child.getProperty ("id").toString();
            const auto savedChild = savedParameters.getChildWithProperty ("id", id);
            const auto* parameter = parameters.getParameter (id);

            if (! savedChild.isValid() || parameter == nullptr
                || ! holdsStoredValue (*parameter, child.getProperty ("value").toString().getDoubleValue(),
                                       savedChild.getProperty ("value").toString().getDoubleValue()))
                return false;
        }

        return true;
    }

    // Both hold the same model exactly and the same parameter values as their parameters keep them.
    bool describeSameState (const juce::ValueTree& expected, const juce::ValueTree& actual,
                            juce::AudioProcessorValueTreeState& parameters)
    {
        const auto expectedModel = modelOf (expected);
        const auto actualModel = modelOf (actual);
        return expectedModel != nullptr && actualModel != nullptr && sameModel (*expectedModel, *actualModel)
               && parametersHoldStoredValues (expected, actual, parameters);
    }

    bool blockIsFinite (const juce::AudioBuffer<float>& audio)
    {
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (! std::isfinite (audio.getSample (channel, i)))
                    return false;
        return true;
    }

    // The instrument under test, playing, and a second instance that takes what the first one saves;
    // one object, so that JUCE shuts down after both.
    struct Host
    {
        Host()
        {
            instrument.setPlayHead (&transport);
            instrument.prepareToPlay (sampleRate, blockSize);
            held = saveState (instrument);
        }

        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        PlayingTransport transport;
        KestovanProcessor instrument;
        KestovanProcessor second;
        juce::MemoryBlock held; // the instrument's state before the input
        juce::AudioBuffer<float> audio { 2, blockSize };
        juce::MidiBuffer midi;
    };
} // namespace
} // namespace kestovan

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace kestovan;
    static Host host;

    loadState (host.instrument, data, size);
    const auto saved = saveState (host.instrument);

    host.midi.clear();
    host.instrument.processBlock (host.audio, host.midi);
    fuzzCheck (blockIsFinite (host.audio), "the block after a load is finite");

    if (saved == host.held)
        return 0;

    // Taken: the instrument now holds exactly the stored model and the stored parameter values.
    const auto stored = stateTree (data, size);
    const auto savedTree = stateTree (saved.getData(), saved.getSize());
    fuzzCheck (modelOf (stored) != nullptr, "only a valid state changes the instrument");
    fuzzCheck (describeSameState (stored, savedTree, host.instrument.parameters),
               "the instrument saves the stored state, nothing regenerated");
    fuzzCheck (isSoundLoadedModel (*modelOf (savedTree)), "the taken model keeps every pattern invariant");

    // JUCE passes a continuous value through its normalised form, which need not give back the same
    // float; so another instance saves the same state, not necessarily the same bytes.
    loadState (host.second, saved);
    const auto savedAgain = saveState (host.second);
    fuzzCheck (
        describeSameState (savedTree, stateTree (savedAgain.getData(), savedAgain.getSize()), host.second.parameters),
        "the saved state loads into another instance and saves back as the same state");

    host.held = saved;
    return 0;
}
