/*
 * Turns the pattern model into a juce::ValueTree and back. The writers go top down from model to
 * pattern to note, and clamp the counts so that indexing stays inside the arrays. The readers take
 * the same path but check every property as text before using its value. modelFromTree collects
 * the accepted patterns in a scratch model, which replaces the caller's model only after the last
 * check has passed. Writers and readers share the identifiers below, so renaming one stops older
 * saved states from loading.
 */
#include "ModelXml.h"

#include "SettingsValidation.h"

#include <algorithm>
#include <memory>
#include <new>

namespace kestovan
{
namespace
{
    namespace ids
    {
        const juce::Identifier cursor { "cursor" };
        const juce::Identifier rngState { "rngState" };
        const juce::Identifier rngIncrement { "rngIncrement" };

        const juce::Identifier root { "root" };
        const juce::Identifier scale { "scale" };
        const juce::Identifier family { "family" };
        const juce::Identifier feel { "feel" };
        const juce::Identifier bars { "bars" };
        const juce::Identifier octave { "octave" };
        const juce::Identifier style { "style" };
        const juce::Identifier variation { "variation" };
        const juce::Identifier resolvedFeel { "resolvedFeel" };
        const juce::Identifier version { "version" };
        const juce::Identifier tables { "tables" };

        const juce::Identifier pitch { "pitch" };
        const juce::Identifier start { "start" };
        const juce::Identifier gate { "gate" };
        const juce::Identifier velocity { "velocity" };
        const juce::Identifier accent { "accent" };
        const juce::Identifier slide { "slide" };
    } // namespace ids

    // Twelve characters hold any signed 32-bit value and cannot overflow a 64-bit read.
    constexpr int maxDecimalLength = 12;
    // The set permits a minus sign at any place, so readIntProperty checks its position
    // separately.
    constexpr const char* decimalCharacters = "-0123456789";

    // Sixteen digits hold a 64-bit generator word.
    constexpr int maxHexLength = 16;
    constexpr const char* hexCharacters = "0123456789abcdefABCDEF";

    // Seeds are 32-bit, but readHexProperty accepts up to 64 bits, so readSeeds needs this limit.
    constexpr std::uint64_t maxSeed = 0xffffffffULL;
    constexpr std::int32_t maxRevision = 65535;

    constexpr int appendChild = -1;

    // Counts no further than one past the limit, so a huge hostile text costs no more than a short one.
    bool hasLengthAndCharacters (const juce::String& text, int maxLength, const char* allowed)
    {
        const auto length = text.getCharPointer().lengthUpTo (static_cast<std::size_t> (maxLength) + 1);
        // The lower bound matters because containsOnly is true for an empty text.
        return length >= 1 && length <= static_cast<std::size_t> (maxLength) && text.containsOnly (allowed);
    }

    // A missing property reads as an empty text and fails.
    bool readHexProperty (const juce::ValueTree& tree, const juce::Identifier& name, std::uint64_t& result)
    {
        const auto text = tree.getProperty (name).toString();

        if (! hasLengthAndCharacters (text, maxHexLength, hexCharacters))
            return false;

        // The parser returns a signed value and the cast restores the full unsigned range: sixteen
        // f digits read as -1 and become 2^64 - 1.
        result = static_cast<std::uint64_t> (text.getHexValue64());
        return true;
    }

    bool readFlagProperty (const juce::ValueTree& tree, const juce::Identifier& name, bool& result)
    {
        std::int32_t value = 0;

        if (! readIntProperty (tree, name, 0, 1, value))
            return false;

        result = value == 1;
        return true;
    }

    // The chain stops at the first bad property and leaves the pattern partly filled. The bars
    // range of 1..8 still lets 3, 5, 6 and 7 through; areValidSettings refuses those afterwards.
    // The resolved feel starts at 1 because 0 means Random, which a generated pattern has already
    // replaced.
    bool readSettings (const juce::ValueTree& tree, Pattern& pattern)
    {
        auto& settings = pattern.request.settings;

        return readIntProperty (tree, ids::root, 0, 11, settings.root)
               && readIntProperty (tree, ids::scale, 0, 6, settings.scale)
               && readIntProperty (tree, ids::family, 0, 1, settings.family)
               && readIntProperty (tree, ids::feel, 0, 6, settings.feel)
               && readIntProperty (tree, ids::bars, 1, 8, settings.bars)
               && readIntProperty (tree, ids::octave, -3, 3, settings.octave)
               && readIntProperty (tree, ids::resolvedFeel, 1, 6, pattern.resolvedFeel)
               && readIntProperty (tree, ids::version, 1, maxRevision, pattern.version)
               && readIntProperty (tree, ids::tables, 1, maxRevision, pattern.tables);
    }

    bool readSeeds (const juce::ValueTree& tree, Seeds& seeds)
    {
        std::uint64_t style = 0;
        std::uint64_t variation = 0;

        // Both seeds are compared at 64 bits before narrowing, so the text 100000000 is refused
        // instead of becoming seed 0.
        if (! readHexProperty (tree, ids::style, style) || ! readHexProperty (tree, ids::variation, variation)
            || style > maxSeed || variation > maxSeed)
            return false;

        seeds = { static_cast<std::uint32_t> (style), static_cast<std::uint32_t> (variation) };
        return true;
    }

    // The checks of one note on its own; its relation to the previous note is the caller's.
    bool readNote (const juce::ValueTree& tree, std::int32_t lengthTicks, Step& step)
    {
        // The relations at the end use start and gate, so they must come after the reads. In a
        // one-bar pattern of 3840 ticks, a note starting at 3600 may have a gate of at most 240.
        return tree.hasType (modelXml::noteType) && readIntProperty (tree, ids::pitch, 0, 127, step.pitch)
               && readIntProperty (tree, ids::start, 0, lengthTicks - 1, step.start)
               && readIntProperty (tree, ids::gate, 1, lengthTicks, step.gate)
               && readIntProperty (tree, ids::velocity, 1, 127, step.velocity)
               && readFlagProperty (tree, ids::accent, step.accent) && readFlagProperty (tree, ids::slide, step.slide)
               && step.start % ticksPerStep == 0 && step.gate <= lengthTicks - step.start;
    }

    // Notes are sorted, monophonic, and a slide ends exactly where the next note starts.
    bool followsPrevious (const Step& previous, const Step& step)
    {
        // The sum cannot overflow, since readNote has bounded both values by the pattern length. A
        // sliding note with start 0 and gate 240 needs its successor at 240; without the slide, a
        // successor at 480 also passes.
        const auto previousEnd = previous.start + previous.gate;
        return step.start > previous.start && previousEnd <= step.start
               && (! previous.slide || previousEnd == step.start);
    }

    juce::ValueTree noteToTree (const Step& step)
    {
        juce::ValueTree tree { modelXml::noteType };
        tree.setProperty (ids::pitch, step.pitch, nullptr);
        tree.setProperty (ids::start, step.start, nullptr);
        tree.setProperty (ids::gate, step.gate, nullptr);
        tree.setProperty (ids::velocity, step.velocity, nullptr);
        // Flags are stored as the integers 0 and 1, the only values readFlagProperty accepts.
        tree.setProperty (ids::accent, step.accent ? 1 : 0, nullptr);
        tree.setProperty (ids::slide, step.slide ? 1 : 0, nullptr);
        return tree;
    }
} // namespace

juce::ValueTree modelToTree (const ModelState& model)
{
    juce::ValueTree tree { modelXml::modelType };
    tree.setProperty (ids::cursor, model.history.cursor, nullptr);
    // The generator words use hex text because readIntProperty is limited to twelve characters and
    // a 32-bit result.
    tree.setProperty (ids::rngState, juce::String::toHexString (model.rng.state), nullptr);
    tree.setProperty (ids::rngIncrement, juce::String::toHexString (model.rng.increment), nullptr);

    const auto count = std::clamp (model.history.count, 0, historySize);
    // Entries are written oldest first, so pushing the children in tree order rebuilds the same
    // history.
    for (int i = 0; i < count; ++i)
        tree.addChild (patternToTree (model.history.entries[static_cast<std::size_t> (i)]), appendChild, nullptr);

    return tree;
}

// The length in ticks is not stored, as patternFromTree derives it from the bar count. Steps
// beyond numSteps are left out too.
juce::ValueTree patternToTree (const Pattern& pattern)
{
    const auto& settings = pattern.request.settings;
    const auto& seeds = pattern.request.seeds;

    juce::ValueTree tree { modelXml::patternType };
    tree.setProperty (ids::root, settings.root, nullptr);
    tree.setProperty (ids::scale, settings.scale, nullptr);
    tree.setProperty (ids::family, settings.family, nullptr);
    tree.setProperty (ids::feel, settings.feel, nullptr);
    tree.setProperty (ids::bars, settings.bars, nullptr);
    tree.setProperty (ids::octave, settings.octave, nullptr);
    tree.setProperty (ids::style, juce::String::toHexString (seeds.style), nullptr);
    tree.setProperty (ids::variation, juce::String::toHexString (seeds.variation), nullptr);
    tree.setProperty (ids::resolvedFeel, pattern.resolvedFeel, nullptr);
    tree.setProperty (ids::version, pattern.version, nullptr);
    tree.setProperty (ids::tables, pattern.tables, nullptr);

    const auto numSteps = std::clamp (pattern.numSteps, 0, maxSteps);
    for (int i = 0; i < numSteps; ++i)
        tree.addChild (noteToTree (pattern.steps[static_cast<std::size_t> (i)]), appendChild, nullptr);

    return tree;
}

bool readIntProperty (const juce::ValueTree& tree, const juce::Identifier& name, std::int32_t min, std::int32_t max,
                      std::int32_t& result)
{
    if (! tree.hasProperty (name))
        return false;

    // Going through text treats a property held as a number and one held as a string alike.
    const auto text = tree.getProperty (name).toString();

    // A minus sign may only stand first: in "1-2" and "--5" the last one is at index 1, which is
    // refused. A lone "-" has it at index 0 and needs its own test.
    if (! hasLengthAndCharacters (text, maxDecimalLength, decimalCharacters) || text.lastIndexOfChar ('-') > 0
        || text == "-")
        return false;

    // Reading at 64 bits lets the range check see the real value: 4294967296 is refused rather
    // than wrapped to 0.
    const auto value = text.getLargeIntValue();

    if (value < min || value > max)
        return false;

    result = static_cast<std::int32_t> (value);
    return true;
}

bool patternFromTree (const juce::ValueTree& tree, Pattern& pattern)
{
    // The settings must be complete before areValidSettings looks at them, and valid before the
    // bar count sets the length.
    if (! tree.hasType (modelXml::patternType) || ! readSettings (tree, pattern)
        || ! readSeeds (tree, pattern.request.seeds) || ! areValidSettings (pattern.request.settings))
        return false;

    // Must precede the note loop, because readNote takes its limits for start and gate from this
    // length.
    pattern.lengthTicks = pattern.request.settings.bars * ticksPerBar;

    // The upper limit keeps the loop inside the steps array, and the lower one makes the last-note
    // access at the end valid.
    const auto numNotes = tree.getNumChildren();
    if (numNotes < 1 || numNotes > maxSteps)
        return false;

    pattern.numSteps = numNotes;

    for (int i = 0; i < numNotes; ++i)
    {
        auto& step = pattern.steps[static_cast<std::size_t> (i)];

        // The note is checked on its own first, so followsPrevious compares only values within
        // range. The first note has no predecessor.
        if (! readNote (tree.getChild (i), pattern.lengthTicks, step)
            || (i > 0 && ! followsPrevious (pattern.steps[static_cast<std::size_t> (i - 1)], step)))
            return false;
    }

    // A slide leads into a following note, so the last note may not have one.
    return ! pattern.steps[static_cast<std::size_t> (numNotes - 1)].slide;
}

bool modelFromTree (const juce::ValueTree& tree, ModelState& model)
{
    if (! tree.hasType (modelXml::modelType))
        return false;

    // With at most historySize children, no push below drops an entry and the count ends equal to
    // numPatterns. A model without patterns is refused, as it has no entry for the cursor.
    const auto numPatterns = tree.getNumChildren();
    if (numPatterns < 1 || numPatterns > historySize)
        return false;

    try
    {
        // About 170 kB: kept off the stack of whichever host thread loads the state.
        const auto scratch = std::make_unique<ModelState>();

        std::int32_t cursor = 0;
        auto& rng = scratch->rng;

        // The cursor must name one of the children. An even increment is refused because the
        // generator reaches its full period only with an odd one.
        if (! readIntProperty (tree, ids::cursor, 0, numPatterns - 1, cursor)
            || ! readHexProperty (tree, ids::rngState, rng.state)
            || ! readHexProperty (tree, ids::rngIncrement, rng.increment) || (rng.increment & 1U) == 0)
            return false;

        for (const auto& child : tree)
        {
            // A new default pattern for each child keeps notes of the previous child out of the
            // unused steps, which pattern equality also compares.
            Pattern pattern;

            if (! patternFromTree (child, pattern))
                return false;

            scratch->history.push (pattern);
        }

        if (cursor >= scratch->history.count)
            return false;

        // Set after the loop, because each push moves the cursor to the newest entry.
        scratch->history.cursor = cursor;
        // The caller's model is first written here, so each earlier return leaves it as it was.
        model = *scratch;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // A host out of memory gets a refused state rather than an exception.
        return false;
    }
}
} // namespace kestovan
