#include "PluginState.h"

#include "ParameterCache.h"

#include <cmath>
#include <locale>
#include <set>
#include <sstream>
#include <string>

namespace kestovan
{
namespace
{
    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    constexpr double rangeTolerance = 1e-6;
    constexpr double wholeNumberTolerance = 1e-5;

    constexpr std::size_t maxExponentDigits = 3; // all that a double needs

    // Exactly one number as the classic locale's stream extraction reads it: no spaces, nothing after.
    bool parsePlainNumber (const std::string& text, double& value)
    {
        std::istringstream stream (text);
        stream.imbue (std::locale::classic());
        stream >> std::noskipws >> value;
        return ! stream.fail() && ! stream.bad() && stream.eof();
    }

    // JUCE reads the loaded value again with its own parser, whose exponent overflows beyond nine
    // digits and would give another number than the one checked; no double needs more than three.
    bool hasShortExponent (const std::string& number)
    {
        const auto marker = number.find_first_of ("eE");
        if (marker == std::string::npos)
            return true;

        const auto digits = number.find_first_not_of ("+-", marker + 1);
        const auto significant = number.find_first_not_of ('0', digits);
        return significant == std::string::npos || number.size() - significant <= maxExponentDigits;
    }

    bool isValidParameterValue (const juce::RangedAudioParameter& parameter, const juce::String& text)
    {
        const auto number = text.toStdString();
        double value = 0.0;
        if (! parsePlainNumber (number, value) || ! hasShortExponent (number) || ! std::isfinite (value))
            return false;

        const auto& range = parameter.getNormalisableRange();
        if (value < static_cast<double> (range.start) - rangeTolerance
            || value > static_cast<double> (range.end) + rangeTolerance)
            return false;

        if (parameter.isDiscrete())
            return std::abs (value - std::round (value)) <= wholeNumberTolerance;

        // An integer parameter snaps a half to the even neighbour, while the request rounds it away
        // from zero; such a value would load parameters that no longer describe the saved pattern.
        if (dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr)
        {
            const auto held = parameter.convertFrom0to1 (parameter.convertTo0to1 (static_cast<float> (value)));
            return static_cast<double> (held) == std::round (static_cast<double> (static_cast<float> (value)));
        }

        return true;
    }
} // namespace

bool isValidParameterTree (const juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    if (! tree.hasType (pluginState::parametersType) || tree.getNumChildren() != numParameters)
        return false;

    std::set<juce::String> seen;

    for (const auto& child : tree)
    {
        if (! child.hasType (paramType) || ! child.hasProperty (idProperty) || ! child.hasProperty (valueProperty))
            return false;

        const auto id = child.getProperty (idProperty).toString();
        const auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr || ! seen.insert (id).second)
            return false;

        if (! isValidParameterValue (*parameter, child.getProperty (valueProperty).toString()))
            return false;
    }

    return true;
}

PatternRequest requestFromParameterTree (const juce::ValueTree& tree)
{
    std::array<float, numParameters> values {};

    for (const auto& child : tree)
    {
        const auto id = child.getProperty (idProperty).toString();
        for (std::size_t k = 0; k < values.size(); ++k)
            if (id == parameterIds[k])
                values[k] = static_cast<float> (static_cast<double> (child.getProperty (valueProperty)));
    }

    return requestFromValues (values);
}

} // namespace kestovan
