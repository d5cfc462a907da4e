/*
 * Writes values back to the host's parameters, the reverse of reading a request from them. What is
 * written must read back as the same request, otherwise the next sync would take it for a change
 * and generate another pattern.
 */
#include "ParameterWrites.h"

namespace kestovan
{
namespace
{
    // Reverses the barChoices lookup made when a request is read: 8 bars is item 3, and a count
    // not listed falls back to item 0.
    float barsItemIndex (std::int32_t bars)
    {
        switch (bars)
        {
        case 8:
            return 3.0f;
        case 4:
            return 2.0f;
        case 2:
            return 1.0f;
        default:
            return 0.0f;
        }
    }

    float lowHalf (std::uint32_t seed)
    {
        return static_cast<float> (seed & 0xffffU);
    }
    float highHalf (std::uint32_t seed)
    {
        return static_cast<float> (seed >> 16U);
    }
} // namespace

void setParameterValue (juce::AudioProcessorValueTreeState& state, int index, float value)
{
    auto* parameter = state.getParameter (parameterIds[static_cast<std::size_t> (index)]);
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    // The host interface takes values normalised to 0 to 1, so the parameter's own range does the
    // conversion.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
}

void writeRequestToParameters (juce::AudioProcessorValueTreeState& state, const PatternRequest& request)
{
    const auto& settings = request.settings;
    const std::pair<int, float> writes[] = {
        { parameterIndex::root, static_cast<float> (settings.root) },
        { parameterIndex::scale, static_cast<float> (settings.scale) },
        { parameterIndex::family, static_cast<float> (settings.family) },
        { parameterIndex::feel, static_cast<float> (settings.feel) },
        { parameterIndex::bars, barsItemIndex (settings.bars) },
        { parameterIndex::octave, static_cast<float> (settings.octave) },
        { parameterIndex::styleLo, lowHalf (request.seeds.style) },
        { parameterIndex::styleHi, highHalf (request.seeds.style) },
        { parameterIndex::variationLo, lowHalf (request.seeds.variation) },
        { parameterIndex::variationHi, highHalf (request.seeds.variation) },
    };

    // The writes land one after another, so the parameters briefly mix old and new values. The
    // processor holds modelLock around this call to keep its worker from syncing halfway.
    for (const auto& [index, value] : writes)
        setParameterValue (state, index, value);
}
} // namespace kestovan
