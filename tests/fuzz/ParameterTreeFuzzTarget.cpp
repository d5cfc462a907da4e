// Hands the parameter-tree check arbitrary XML text, read into a tree as a state load reads it. A tree
// that passes loads into the parameters as the load does, and the parameters then describe the same
// pattern request that the check's caller compares with the stored pattern.
#include "FuzzCheck.h"
#include "StateTextInput.h"

#include "processor/ParameterCache.h"
#include "processor/Parameters.h"
#include "processor/PluginState.h"

namespace kestovan
{
namespace
{
    bool valuesLieInTheirRanges (juce::AudioProcessorValueTreeState& parameters, const ParameterCache& values)
    {
        for (int i = 0; i < numParameters; ++i)
        {
            const auto& range =
                parameters.getParameter (parameterIds[static_cast<std::size_t> (i)])->getNormalisableRange();
            const auto value = values.valueAt (i);
            if (! (value >= range.start && value <= range.end))
                return false;
        }
        return true;
    }

    // The instrument's parameters on a processor without a worker thread, which would roll when a
    // loaded tree raises the roll trigger (the state load guards against that under its lock).
    class ParameterHost : public juce::AudioProcessor
    {
    public:
        juce::AudioProcessorValueTreeState parameters { *this, nullptr, "KESTOVAN_PARAMS", createParameterLayout() };
        const ParameterCache values { parameters };

        const juce::String getName() const override { return "parameters"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    };

    // One object, so that JUCE shuts down after the processor and everything it started.
    struct Host
    {
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        ParameterHost processor;
    };

    void checkTree (const juce::ValueTree& tree)
    {
        static Host host;
        auto& parameters = host.processor.parameters;
        const auto& values = host.processor.values;

        if (! isValidParameterTree (tree, parameters))
            return;

        parameters.replaceState (tree.createCopy());
        fuzzCheck (values.getRequest() == requestFromParameterTree (tree),
                   "a valid parameter tree loads parameters that describe the request read from it");
        fuzzCheck (valuesLieInTheirRanges (parameters, values), "every loaded value lies in its range");
    }
} // namespace
} // namespace kestovan

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace kestovan;

    checkTreeAndChildren (data, size, checkTree);
    return 0;
}
