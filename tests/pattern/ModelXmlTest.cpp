/*
 * Checks that patterns and whole models survive the trip through value trees and XML text, and
 * that the readers refuse malformed input. Helpers build valid models and trees from fixed
 * requests; the tests then read them back as they are, or change a property or child first and
 * expect a refusal. Verdicts come from patternFromTree and modelFromTree, mostly by way of
 * acceptsPattern and acceptsModel, while readIntProperty is also called directly. A ValueTree is a
 * shared handle, so cases that alter one build it anew and nothing leaks into the next case.
 */
#include "PatternInvariants.h"
#include "TestPatterns.h"

#include "pattern/ModelXml.h"
#include "pattern/PatternGenerator.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kestovan
{
namespace
{
    // How a saved state travels: tree, XML element, text, parsed element, tree.
    juce::ValueTree throughXmlText (const juce::ValueTree& tree)
    {
        // Needs a valid tree, since createXml returns null for an invalid one. After parsing, the
        // numbers are strings, which is the form a reader meets in a stored file.
        const auto text = tree.createXml()->toString();
        const auto parsed = juce::parseXML (text);
        // Text that does not parse gives an invalid tree, which the readers refuse, so the calling
        // test fails on its own assertion instead of crashing here.
        return parsed != nullptr ? juce::ValueTree::fromXml (*parsed) : juce::ValueTree {};
    }

    // Both kinds of tree the readers meet: properties as the writer's numbers, and as parsed text.
    const std::vector<juce::ValueTree (*) (const juce::ValueTree&)> treeForms {
        [] (const juce::ValueTree& tree) { return tree; },
        throughXmlText,
    };

    // Stands on the heap: a model is too large to copy around on the stack of a test.
    std::unique_ptr<ModelState> newModel()
    {
        return std::make_unique<ModelState>();
    }

    // Ten generated patterns of assorted shapes (slides, random feel, extreme seeds and octaves),
    // with the cursor stepped back and the roll generator's starting words.
    std::unique_ptr<ModelState> realisticModel()
    {
        // The first braces hold root, scale, family, feel, bars and octave, the second the style
        // and variation seeds. The second request is the one slidingPatternTree uses, and the
        // round-trip test relies on its seventh note sliding.
        const std::vector<PatternRequest> requests {
            { { 0, 1, 0, 2, 2, 0 }, { 12345, 67890 } },
            { { 9, 0, 1, 0, 1, 0 }, { 2, 777 } },
            { { 11, 6, 1, 4, 8, -3 }, { 0, 4294967295 } },
            { { 3, 5, 0, 6, 4, 3 }, { 4294967295, 0 } },
            { { 7, 2, 1, 3, 8, 1 }, { 1, 2 } },
            { { 5, 3, 1, 5, 4, -1 }, { 99, 98 } },
            { { 1, 4, 0, 1, 1, 2 }, { 31337, 4242 } },
            { { 2, 1, 1, 0, 2, 0 }, { 123, 456 } },
            { { 10, 0, 1, 6, 8, -2 }, { 8, 9 } },
            { { 6, 6, 0, 0, 4, 0 }, { 2024, 11 } },
        };

        auto model = newModel();
        for (const auto& request : requests)
            model->history.push (generatePattern (request.settings, request.seeds));
        // A pattern from another generator revision keeps its own numbers.
        model->history.entries[3].version = 2;
        // Differs from version as well as from the generator's usual 1, so a reader that swapped
        // the two or filled in current values would show.
        model->history.entries[3].tables = 65535;
        // With ten patterns pushed the valid cursors are 0 to 9; 6 is neither end, so a reader
        // that resets the cursor to the first or newest pattern is noticed.
        model->history.cursor = 6;
        model->rng = { 0xda64be37bd9d5dc5ULL, 75 };
        return model;
    }

    // 8-bar Acid "Rolling" patterns: among the densest the generator makes.
    Pattern denseGeneratedPattern (std::uint32_t variation)
    {
        // The style seed stays fixed and the variation differs per call, so each stored request is
        // distinct and two swapped history slots would compare unequal.
        return generatePattern ({ 9, 1, 1, 4, 8, 0 }, { 12345, variation });
    }

    // A full history of the densest patterns.
    std::unique_ptr<ModelState> fullModel()
    {
        auto model = newModel();
        for (std::uint32_t i = 0; i < historySize; ++i)
            model->history.push (denseGeneratedPattern (i));
        // The state differs from the one in realisticModel, so a generator state left over from
        // the receiving model shows up in a comparison. The increment is the same 75 in both.
        model->rng = { 0x16e04558d627c2adULL, 75 };
        return model;
    }

    // 1-bar Acid pattern whose seventh note slides into the eighth:
    // starts 0 240 960 1200 1920 2160 2880 3120, gates 91 266 84 280 86 252 240 316.
    juce::ValueTree slidingPatternTree()
    {
        // Generated anew on each call, so a caller may change the result freely. The tests below
        // depend on the exact starts and gates given above.
        return patternToTree (generatePattern ({ 9, 0, 1, 0, 1, 0 }, { 2, 777 }));
    }

    // Gives only the reader's verdict; the pattern it fills is thrown away.
    bool acceptsPattern (const juce::ValueTree& tree)
    {
        Pattern pattern;
        return patternFromTree (tree, pattern);
    }

    // Gives only the verdict on a whole model, read into a fresh one on the heap.
    bool acceptsModel (const juce::ValueTree& tree)
    {
        auto model = newModel();
        return modelFromTree (tree, *model);
    }

    // A two-pattern model tree, valid apart from what the given second pattern brings.
    juce::ValueTree modelAround (const juce::ValueTree& patternTree)
    {
        // With one pattern pushed the cursor is 0, which stays valid once the second pattern
        // joins. A refusal therefore comes from the given pattern or from what the test changes
        // afterwards.
        auto model = newModel();
        model->history.push (generatePattern ({}, {}));
        model->rng = { 1, 75 };
        auto tree = modelToTree (*model);
        // The child is attached, not copied, and a ValueTree can have only one parent, so
        // patternTree must not already belong to another tree.
        tree.appendChild (patternTree, nullptr);
        return tree;
    }

    // Compares every slot of the history, also those past count, so a pattern left behind by an
    // earlier model counts as a difference.
    void expectSameModel (const ModelState& actual, const ModelState& expected)
    {
        EXPECT_EQ (actual.history.count, expected.history.count);
        EXPECT_EQ (actual.history.cursor, expected.history.cursor);
        EXPECT_EQ (actual.rng, expected.rng);
        for (std::size_t i = 0; i < actual.history.entries.size(); ++i)
            EXPECT_EQ (actual.history.entries[i], expected.history.entries[i]) << "entry " << i;
    }

    // Reads a property as text whatever type the writer stored, so the tests can judge the
    // spelling of a number and not just its value.
    juce::String propertyText (const juce::ValueTree& tree, const char* name)
    {
        return tree.getProperty (name).toString();
    }
} // namespace

TEST (ModelXml, modelComesBackWholeThroughTreeAndXmlText)
{
    const auto saved = realisticModel();
    // Guards the test data: without a slide among the patterns, a lost slide flag could go
    // unnoticed in the round trip.
    ASSERT_TRUE (saved->history.entries[1].steps[6].slide);

    for (const auto form : treeForms)
    {
        // The receiving model holds other patterns everywhere, so stale slots would show.
        auto loaded = fullModel();
        ASSERT_TRUE (modelFromTree (form (modelToTree (*saved)), *loaded));
        expectSameModel (*loaded, *saved);
    }
}

// Covers the upper limit: a model with all historySize slots in use must still be accepted after
// becoming XML text.
TEST (ModelXml, fullHistoryOfDensePatternsComesBack)
{
    const auto saved = fullModel();

    auto loaded = newModel();
    ASSERT_TRUE (modelFromTree (throughXmlText (modelToTree (*saved)), *loaded));
    expectSameModel (*loaded, *saved);
}

// Pins the exact XML, including the order of the attributes. Seeds are hexadecimal, the other
// numbers are decimal and flags are 1 or 0. A change here changes the stored form.
TEST (ModelXml, writerGivesNamesInOrderAndPlainNumberTexts)
{
    Pattern pattern;
    pattern.request = { { 4, 3, 1, 0, 1, -2 }, { 0, 4294967295 } };
    pattern.resolvedFeel = 5;
    pattern.lengthTicks = ticksPerBar;
    // The values stand for pitch, start, gate, velocity, accent and slide. The first note slides,
    // so its gate of 240 reaches exactly to the start of the second.
    pattern.steps[0] = { 40, 0, 240, 110, true, true };
    pattern.steps[1] = { 43, 240, 100, 80, false, false };
    // The writer takes its number of Note children from here, so the remaining default slots must
    // not appear in the text.
    pattern.numSteps = 2;

    // One line without the XML header leaves no line breaks or declaration to match, so the whole
    // text can be compared as one string.
    const auto text =
        patternToTree (pattern).createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    EXPECT_EQ (text.toStdString(),
               "<Pattern root=\"4\" scale=\"3\" family=\"1\" feel=\"0\" bars=\"1\" octave=\"-2\" style=\"0\" "
               "variation=\"ffffffff\" resolvedFeel=\"5\" version=\"1\" tables=\"1\">"
               "<Note pitch=\"40\" start=\"0\" gate=\"240\" velocity=\"110\" accent=\"1\" slide=\"1\"/>"
               "<Note pitch=\"43\" start=\"240\" gate=\"100\" velocity=\"80\" accent=\"0\" slide=\"0\"/>"
               "</Pattern>");
}

TEST (ModelXml, writerGivesLowerCaseHexWithoutPrefix)
{
    const auto patternTree = patternToTree (Pattern {});
    // A default pattern carries the seeds 12345 and 67890, which are 3039 and 10932 in
    // hexadecimal.
    EXPECT_EQ (propertyText (patternTree, "style"), "3039");
    EXPECT_EQ (propertyText (patternTree, "variation"), "10932");

    auto model = newModel();
    model->history.push (Pattern {});
    model->rng = { 0xda64be37bd9d5dc5ULL, 75 };
    const auto modelTree = modelToTree (*model);
    EXPECT_EQ (propertyText (modelTree, "cursor"), "0");
    EXPECT_EQ (propertyText (modelTree, "rngState"), "da64be37bd9d5dc5");
    // The increment 75 is 4b, since 4 * 16 + 11 = 75.
    EXPECT_EQ (propertyText (modelTree, "rngIncrement"), "4b");
    EXPECT_EQ (modelTree.getNumChildren(), 1);
}

TEST (ModelXml, seedTextsAreStrictHexOfAtMostThirtyTwoBits)
{
    struct Case
    {
        const char* text;
        bool accepted;
        // Stays 0 in the refused cases, where it is not looked at.
        std::uint32_t value = 0;
    };
    // Leading zeros and either letter case are fine, but the length is limited too: the long row
    // of zeros ending in 1 is refused although its value is 1. 100000000 is 2 to the power of 32,
    // one more than a seed can hold.
    const Case cases[] = {
        { "00000000FFFFFFFF", true, 4294967295U },
        { "0", true, 0 },
        { "aBc", true, 0xabc },
        { "100000000", false },
        { "0x10", false },
        { "", false },
        { "00000000000000001", false },
        { "-1", false },
        { " 1", false },
        { "1g", false },
    };

    for (const auto& c : cases)
    {
        auto tree = slidingPatternTree();
        tree.setProperty ("style", c.text, nullptr);
        Pattern pattern;
        ASSERT_EQ (patternFromTree (tree, pattern), c.accepted) << c.text;
        if (c.accepted)
        {
            EXPECT_EQ (pattern.request.seeds.style, c.value) << c.text;
        }
    }

    // A missing seed is refused and not replaced by the default.
    auto withoutVariation = slidingPatternTree();
    withoutVariation.removeProperty ("variation", nullptr);
    EXPECT_FALSE (acceptsPattern (withoutVariation));
}

TEST (ModelXml, integerTextsAreStrictDecimal)
{
    struct Case
    {
        const char* text;
        bool accepted;
        std::int32_t value = 0;
    };
    // Zero padding is allowed up to a limit: the padded -7 passes, while the longer padded 7 is
    // refused although its value lies in range. Signs other than one leading minus, spaces,
    // fractions and exponents are refused.
    const Case cases[] = {
        { "007", true, 7 }, { "-0", true, 0 },
        { "-7", true, -7 }, { "-00000000007", true, -7 },
        { "+1", false },    { " 1", false },
        { "1 ", false },    { "1.0", false },
        { "1e3", false },   { "--1", false },
        { "1-", false },    { "-", false },
        { "", false },      { "0000000000007", false },
        { "0x7", false },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree { "T" };
        tree.setProperty ("n", c.text, nullptr);
        // Lies outside the accepted range of -10 to 10, so it can only remain if the reader left
        // the result alone.
        std::int32_t result = 12345;
        ASSERT_EQ (readIntProperty (tree, "n", -10, 10, result), c.accepted) << c.text;
        // A refused text must not touch the caller's variable, so callers keep their earlier
        // value.
        EXPECT_EQ (result, c.accepted ? c.value : 12345) << c.text;
    }
}

TEST (ModelXml, integerRangeIsInclusiveAndNeverNarrowed)
{
    struct Case
    {
        const char* text;
        std::int32_t min, max;
        bool accepted;
    };
    // Both limits belong to the range. -2147483649 is one below the smallest 32-bit value, and
    // 4294967303 is 2 to the power of 32 plus 7, so the check has to come before any narrowing.
    const Case cases[] = {
        { "0", 0, 11, true },
        { "11", 0, 11, true },
        { "12", 0, 11, false },
        { "-1", 0, 11, false },
        { "-2147483648", std::numeric_limits<std::int32_t>::min(), 0, true },
        { "-2147483649", std::numeric_limits<std::int32_t>::min(), 0, false },
        { "4294967303", 0, std::numeric_limits<std::int32_t>::max(), false }, // 7 once cut to 32 bits
        { "999999999999", 0, std::numeric_limits<std::int32_t>::max(), false },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree { "T" };
        tree.setProperty ("n", c.text, nullptr);
        std::int32_t result = 0;
        EXPECT_EQ (readIntProperty (tree, "n", c.min, c.max, result), c.accepted) << c.text;
    }

    std::int32_t result = 5;
    // A missing property and an invalid tree are both refusals, and both leave the result at 5.
    EXPECT_FALSE (readIntProperty (juce::ValueTree { "T" }, "n", 0, 11, result));
    EXPECT_FALSE (readIntProperty (juce::ValueTree {}, "n", 0, 11, result));
    EXPECT_EQ (result, 5);
}

TEST (ModelXml, propertiesThatAreNotTextAreJudgedByTheirText)
{
    auto object = juce::var (new juce::DynamicObject());
    // What counts is the text a var turns into: true becomes 1 and passes, while 7.0 keeps its
    // fraction and is refused even though it equals 7.
    const std::vector<std::pair<juce::var, bool>> cases {
        { juce::var (7), true },
        { juce::var (static_cast<juce::int64> (7)), true },
        { juce::var (true), true },
        { juce::var (7.0), false },
        { juce::var (juce::Array<juce::var> { 7 }), false },
        { object, false },
        { juce::var (juce::MemoryBlock ("7", 1)), false },
        { juce::var(), false },
    };

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        juce::ValueTree tree { "T" };
        tree.setProperty ("n", cases[i].first, nullptr);
        std::int32_t result = 0;
        EXPECT_EQ (readIntProperty (tree, "n", 0, 10, result), cases[i].second) << "case " << i;
    }

    // From XML, a base64 attribute arrives as binary data under the plain name.
    const auto parsed = juce::parseXML ("<T base64:n=\"1.3\"/>");
    ASSERT_NE (parsed, nullptr);
    std::int32_t result = 0;
    EXPECT_FALSE (readIntProperty (juce::ValueTree::fromXml (*parsed), "n", 0, 10, result));
}

TEST (ModelXml, patternPropertyOutsideItsRangeIsRejectedWithoutThrowing)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool accepted;
    };
    // Each case changes one property of a valid pattern. That pattern has feel 0 resolved to 6, so
    // setting feel to 3 leaves the two different, and the reader still accepts it. A resolvedFeel
    // of 0 is refused because 0 means Random, which must be settled by then.
    const Case cases[] = {
        { "bars", "3", false }, // inside 1..8 yet not a valid bar count
        { "bars", "7", false },        { "bars", "9", false },        { "root", "12", false },
        { "octave", "-4", false },     { "feel", "7", false },        { "resolvedFeel", "0", false },
        { "version", "65536", false }, { "tables", "0", false },      { "family", "2", false },
        { "version", "65535", true },  { "resolvedFeel", "1", true }, // need not match a non-random feel
        { "feel", "3", true },
    };

    for (const auto& c : cases)
    {
        auto tree = slidingPatternTree();
        tree.setProperty (c.name, c.text, nullptr);
        // Starts as the opposite of the expected verdict, so an exception that skips the
        // assignment also fails the comparison below.
        bool accepted = ! c.accepted;
        EXPECT_NO_THROW (accepted = acceptsPattern (tree)) << c.name << " " << c.text;
        EXPECT_EQ (accepted, c.accepted) << c.name << " " << c.text;
    }

    auto withoutRoot = slidingPatternTree();
    withoutRoot.removeProperty ("root", nullptr);
    EXPECT_FALSE (acceptsPattern (withoutRoot));
}

TEST (ModelXml, readerTakesLengthFromBarsAndKeepsUnusedSlotsDefault)
{
    auto tree = patternToTree (generatePattern ({ 0, 1, 0, 2, 8, 0 }, { 1, 2 }));
    tree.setProperty ("bars", "8", nullptr);

    Pattern pattern;
    ASSERT_TRUE (patternFromTree (tree, pattern));
    // The tree carries no length; the reader works it out from bars, here 8 * 3840 = 30720 ticks.
    EXPECT_EQ (pattern.lengthTicks, 8 * ticksPerBar);
    EXPECT_EQ (pattern.numSteps, tree.getNumChildren());
    EXPECT_TRUE (satisfiesPatternInvariants (pattern));
}

TEST (ModelXml, patternNeedsOneToMaxStepsNotes)
{
    auto empty = slidingPatternTree();
    empty.removeAllChildren (nullptr);
    EXPECT_FALSE (acceptsPattern (empty));

    auto longest = patternToTree (everyStepPattern());
    // Confirms that the pattern sits exactly at the limit, so that one more note goes beyond it.
    ASSERT_EQ (longest.getNumChildren(), maxSteps);
    EXPECT_TRUE (acceptsPattern (longest));

    // The copy is needed because the last note already belongs to this tree and cannot be added a
    // second time.
    longest.appendChild (longest.getChild (maxSteps - 1).createCopy(), nullptr);
    EXPECT_FALSE (acceptsPattern (longest));
}

TEST (ModelXml, everyBrokenNoteInvariantRejectsPatternAndModel)
{
    // A null text means that the property is removed instead of set.
    struct Case
    {
        const char* what;
        int note;
        const char* name;
        const char* text;
    };
    // Each case breaks the sliding pattern in one place. Note 6 starts at 2880, so a gate of 239
    // ends at 3119, one tick short of the next start at 3120 that a slide must reach. Note 7
    // starts at 3120, so a gate of 721 ends at 3841, one tick past the end of the bar.
    const Case cases[] = {
        { "same start as the previous note", 1, "start", "0" },
        { "ends after the next note starts", 0, "gate", "241" },
        { "slide ends before the next note", 6, "gate", "239" },
        { "last note slides", 7, "slide", "1" },
        { "start off the step grid", 1, "start", "250" },
        { "gate past the pattern end", 7, "gate", "721" },
        { "start at the pattern end", 7, "start", "3840" },
        { "gate of zero", 0, "gate", "0" },
        { "pitch above 127", 0, "pitch", "128" },
        { "velocity of zero", 0, "velocity", "0" },
        { "accent of 2", 0, "accent", "2" },
        { "slide missing", 3, "slide", nullptr },
    };

    // Both unaltered trees must pass first; otherwise the refusals below would prove nothing about
    // the broken property.
    ASSERT_TRUE (acceptsPattern (slidingPatternTree()));
    ASSERT_TRUE (acceptsModel (modelAround (slidingPatternTree())));

    for (const auto& c : cases)
    {
        auto tree = slidingPatternTree();
        // This is a handle to the note inside the tree, so changing it changes the tree as well.
        auto note = tree.getChild (c.note);
        if (c.text != nullptr)
            note.setProperty (c.name, c.text, nullptr);
        else
            note.removeProperty (c.name, nullptr);

        EXPECT_FALSE (acceptsPattern (tree)) << c.what;
        // One bad pattern refuses the whole model, even though the pattern before it is valid.
        EXPECT_FALSE (acceptsModel (modelAround (tree))) << c.what;
    }
}

TEST (ModelXml, childOfForeignTypeIsRejected)
{
    auto pattern = slidingPatternTree();
    pattern.appendChild (juce::ValueTree { "Step" }, nullptr);
    EXPECT_FALSE (acceptsPattern (pattern));

    auto renamedNote = slidingPatternTree();
    // Differs from a real note only in the case of its type name. It takes over all properties of
    // the last note and its place at the end, so the name alone is being judged.
    auto copy = juce::ValueTree { "note" };
    copy.copyPropertiesFrom (renamedNote.getChild (7), nullptr);
    renamedNote.removeChild (7, nullptr);
    renamedNote.appendChild (copy, nullptr);
    EXPECT_FALSE (acceptsPattern (renamedNote));

    auto model = modelAround (slidingPatternTree());
    model.appendChild (juce::ValueTree { "Note" }, nullptr);
    EXPECT_FALSE (acceptsModel (model));

    // Each reader also checks the type of the root, so a model is not taken for a pattern or the
    // other way round.
    EXPECT_FALSE (acceptsPattern (modelAround (slidingPatternTree())));
    EXPECT_FALSE (acceptsModel (slidingPatternTree()));
}

TEST (ModelXml, modelPropertiesAreChecked)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool accepted;
    };
    // The increment must be odd, as PCG requires: 4a is 74 and refused, 4B is 75 and accepted.
    // Both generator values may use 64 bits but not more. The model holds two patterns, so the
    // cursor can be 0 or 1.
    const Case cases[] = {
        { "rngIncrement", "4a", false },
        { "rngIncrement", "4B", true },
        { "rngIncrement", "ffffffffffffffff", true },
        { "rngIncrement", "1ffffffffffffffff", false },
        { "rngState", "0", true },
        { "rngState", "", false },
        { "rngState", "-1", false },
        { "cursor", "1", true },
        { "cursor", "2", false }, // equals the number of patterns
        { "cursor", "-1", false },
        { "cursor", "", false },
    };

    for (const auto& c : cases)
    {
        auto tree = modelAround (slidingPatternTree());
        tree.setProperty (c.name, c.text, nullptr);
        EXPECT_EQ (acceptsModel (tree), c.accepted) << c.name << " " << c.text;
    }

    for (const char* name : { "cursor", "rngState", "rngIncrement" })
    {
        auto tree = modelAround (slidingPatternTree());
        tree.removeProperty (name, nullptr);
        EXPECT_FALSE (acceptsModel (tree)) << name;
    }
}

TEST (ModelXml, modelNeedsOneToHistorySizePatterns)
{
    auto tree = modelToTree (*fullModel());
    ASSERT_EQ (tree.getNumChildren(), historySize);
    EXPECT_TRUE (acceptsModel (tree));

    tree.appendChild (tree.getChild (0).createCopy(), nullptr);
    EXPECT_FALSE (acceptsModel (tree));

    tree.removeAllChildren (nullptr);
    // Replaces the cursor left from the full history, so the empty model does not also carry an
    // index far out of range.
    tree.setProperty ("cursor", 0, nullptr);
    EXPECT_FALSE (acceptsModel (tree));
}

TEST (ModelXml, rejectedModelLeavesCallersModelAsItWas)
{
    // A second model built from the same requests serves as the snapshot, because generation is
    // deterministic.
    const auto before = realisticModel();

    // Everything is valid up to the last note of the last pattern, so a reader that writes as it
    // goes would have changed the history, the cursor and the generator by then.
    auto tree = modelToTree (*fullModel());
    auto lastPattern = tree.getChild (historySize - 1);
    // 100000 ticks is far beyond the 8 * 3840 = 30720 ticks of the whole pattern, so this gate is
    // invalid wherever the note starts.
    lastPattern.getChild (lastPattern.getNumChildren() - 1).setProperty ("gate", "100000", nullptr);

    auto model = realisticModel();
    EXPECT_FALSE (modelFromTree (tree, *model));
    expectSameModel (*model, *before);
}

TEST (ModelXml, hostileShapesAreRejectedQuietly)
{
    juce::ValueTree manyNotes { "Pattern" };
    // Keeps the pattern's own properties valid, so the flood of empty notes is what the reader has
    // to deal with.
    manyNotes.copyPropertiesFrom (slidingPatternTree(), nullptr);
    for (int i = 0; i < 100000; ++i)
        manyNotes.appendChild (juce::ValueTree { "Note" }, nullptr);
    EXPECT_FALSE (acceptsPattern (manyNotes));
    EXPECT_FALSE (acceptsModel (modelAround (manyNotes)));

    auto manyPatterns = modelAround (slidingPatternTree());
    for (int i = 0; i < 100000; ++i)
        manyPatterns.appendChild (juce::ValueTree { "Pattern" }, nullptr);
    EXPECT_FALSE (acceptsModel (manyPatterns));

    auto hugeText = modelAround (slidingPatternTree());
    // Over four million valid hexadecimal digits: only the length or the value is wrong, not the
    // characters.
    hugeText.setProperty ("rngState", juce::String::repeatedString ("f", 1 << 22), nullptr);
    EXPECT_FALSE (acceptsModel (hugeText));

    EXPECT_FALSE (acceptsModel (juce::ValueTree {}));
    EXPECT_FALSE (acceptsPattern (juce::ValueTree {}));
}
} // namespace kestovan
