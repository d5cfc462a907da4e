/*
 * Checks settings against the sizes of the musical tables, so that values which pass can serve as
 * table indices. areValidSettings reports the outcome as a bool, and validateSettings turns a
 * failure into an exception.
 */
#include "SettingsValidation.h"

#include "MusicalTables.h"

#include <algorithm>
#include <stdexcept>

namespace kestovan
{
bool areValidSettings (const GenerationSettings& settings) noexcept
{
    // The sign test comes first, so only non-negative values are cast.
    const auto inRange = [] (std::int32_t value, std::size_t size)
    { return value >= 0 && static_cast<std::size_t> (value) < size; };

    return inRange (settings.root, rootNames.size()) && inRange (settings.scale, scaleTable.size())
           && inRange (settings.family, familyNames.size()) && inRange (settings.feel, feelNames.size())
           && std::find (barChoices.begin(), barChoices.end(), settings.bars) != barChoices.end()
           && settings.octave >= -3 && settings.octave <= 3;
}

GenerationSettings validateSettings (const GenerationSettings& settings)
{
    if (! areValidSettings (settings))
        throw std::invalid_argument ("Invalid generation settings");

    return settings;
}
} // namespace kestovan
