#include "ParameterText.h"

#include <algorithm>
#include <cmath>

namespace kestovan
{
namespace
{
    bool skipDigits (juce::CharPointer_UTF8& text)
    {
        const auto first = text;
        while (text.isDigit())
            ++text;
        return text != first;
    }

    // The number a text starts with after white space: a sign, digits, and unless only a whole number
    // is read, a fraction (or a fraction alone) and an exponent that has digits.
    std::optional<double> leadingNumber (const juce::String& text, bool wholeNumber)
    {
        const auto start = text.toUTF8().findEndOfWhitespace();
        auto end = start;
        if (*end == '+' || *end == '-')
            ++end;

        auto hasDigits = skipDigits (end);
        if (! wholeNumber)
        {
            if (*end == '.')
                hasDigits = skipDigits (++end) || hasDigits;

            if (hasDigits && (*end == 'e' || *end == 'E'))
            {
                auto exponent = end + 1;
                if (*exponent == '+' || *exponent == '-')
                    ++exponent;
                if (skipDigits (exponent))
                    end = exponent;
            }
        }
        if (! hasDigits)
            return std::nullopt;

        const auto value = juce::String (start, end).getDoubleValue();
        return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
    }

    std::optional<float> switchValue (const juce::String& text)
    {
        const auto word = text.toLowerCase();
        for (const auto* on : { "on", "yes", "true" })
            if (word == on)
                return 1.0f;
        for (const auto* off : { "off", "no", "false" })
            if (word == off)
                return 0.0f;

        if (const auto number = leadingNumber (text, true))
            return *number != 0.0 ? 1.0f : 0.0f;
        return std::nullopt;
    }
} // namespace

std::optional<float> valueForText (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        const auto index = choice->choices.indexOf (text);
        return index >= 0 ? std::optional<float> (static_cast<float> (index)) : std::nullopt;
    }
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return switchValue (text);

    const auto number = leadingNumber (text, dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr);
    if (! number)
        return std::nullopt;

    const auto& range = parameter.getNormalisableRange();
    return static_cast<float> (
        std::clamp (*number, static_cast<double> (range.start), static_cast<double> (range.end)));
}
} // namespace kestovan
