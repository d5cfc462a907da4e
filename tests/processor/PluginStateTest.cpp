#include "ProcessorHarness.h"

#include "pattern/Pcg32.h"
#include "processor/ParameterCache.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kestovan
{
namespace
{
    juce::MemoryBlock saveState (KestovanProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    juce::MemoryBlock toBlob (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    // JUCE's binary envelope (magic number, length, text) around bytes that need not be valid XML.
    juce::MemoryBlock blobOfBytes (const std::string& text)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        // writeInt stores the low byte first, which is the order JUCE reads the envelope in.
        out.writeInt (0x21324356);
        // The length counts the text alone, without the zero byte written after it.
        out.writeInt (static_cast<int> (text.size()));
        out.write (text.data(), text.size());
        out.writeByte (0);
        // Flushing trims the block to the bytes written. The stream may have grown it further than
        // that, so this has to come before the block is returned.
        out.flush();
        return block;
    }

    juce::MemoryBlock blobOfText (const juce::String& text)
    {
        return blobOfBytes (text.toStdString());
    }

    void load (KestovanProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    // Every entry of the history, stepped through from the first; leaves the cursor where it was.
    std::vector<Pattern> historyOf (KestovanProcessor& processor)
    {
        // Goes back to entry 0, forward to the last entry and then back to the start position.
        // With 4 entries and the cursor at 2 that is 2 steps back, 3 forward and 1 back.
        const auto cursor = processor.getHistoryCursor();
        for (int i = 0; i < cursor; ++i)
            processor.goToPreviousPattern();

        std::vector<Pattern> entries { processor.getCurrentPattern() };
        for (int i = 1; i < processor.getHistoryCount(); ++i)
        {
            processor.goToNextPattern();
            entries.push_back (processor.getCurrentPattern());
        }
        for (auto i = processor.getHistoryCount() - 1; i > cursor; --i)
            processor.goToPreviousPattern();
        return entries;
    }

    // Gives null when the parent has no child with that tag.
    juce::XmlElement* childOfType (juce::XmlElement& parent, const char* type)
    {
        return parent.getChildByName (type);
    }

    // Needs the parameter tree to be present, and gives null for an id that is not in it. An edit
    // that removes or renames a parameter must therefore look it up first.
    juce::XmlElement* paramWithId (juce::XmlElement& state, const char* id)
    {
        return childOfType (state, "KESTOVAN_PARAMS")->getChildByAttribute ("id", id);
    }

    // A processor whose saved state differs from a fresh one's in every part: parameters, a history
    // of several patterns with the cursor inside it, and a generator that has moved on.
    class PluginState : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The locks are raised before the rolls so that root, octave, bars and style keep the
            // values set here. The table in parameterValueTexts depends on these numbers, so a
            // change here must be carried over there.
            source.setParameter (parameterIndex::root, 3.0f);
            source.setParameter (parameterIndex::octave, 2.0f);
            source.setParameter (parameterIndex::lockRoot, 1.0f);
            source.setParameter (parameterIndex::lockOctave, 1.0f);
            source.setParameter (parameterIndex::lockBars, 1.0f);
            source.setParameter (parameterIndex::lockStyle, 1.0f);
            // The seed is held as two 16-bit halves, so 0x00030003 puts 3 in both of them.
            source.processor->setSeed (true, 0x00030003);
            source.setParameter (parameterIndex::cutoff, 1234.0f);
            source.processor->rollNewPattern();
            source.processor->rollNewPattern();
            source.processor->rollNewPattern();
            // Stepping back leaves an entry after the cursor, so a load that always put the cursor
            // on the last entry would be noticed.
            source.processor->goToPreviousPattern();
            saved = saveState (*source.processor);
            // The worker may have made a pattern between the first two writes, so count afterwards.
            savedCount = source.processor->getHistoryCount();
            savedCursor = source.processor->getHistoryCursor();
            document = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
            // A fatal failure in SetUp keeps the test body from running, so the tests can use the
            // document without checking it again.
            ASSERT_NE (document, nullptr);
        }

        // Whether a fresh processor takes the state; a refused state must leave it exactly as it was.
        bool loadsIntoFreshProcessor (const juce::MemoryBlock& block)
        {
            KestovanProcessor target;
            // The reference is what this very processor saves before the load, so even a partly
            // applied state shows up as a difference.
            const auto before = saveState (target);
            load (target, block);
            const auto after = saveState (target);
            // This works because the source differs from a fresh processor. An edit that turned
            // the document into the default state would look like a refusal.
            if (after == before)
                return false;

            // An accepted state must also bring the full history, so an edit that is expected to
            // load may not add or drop patterns or move the cursor.
            EXPECT_EQ (target.getHistoryCount(), savedCount);
            EXPECT_EQ (target.getHistoryCursor(), savedCursor);
            return true;
        }

        bool loadsIntoFreshProcessor (const juce::XmlElement& xml) { return loadsIntoFreshProcessor (toBlob (xml)); }

        // A copy of the saved document with one change made to it.
        std::unique_ptr<juce::XmlElement> edited (const std::function<void (juce::XmlElement&)>& change) const
        {
            // The copy is deep, so the changes of one case never reach the shared document or the
            // next case.
            auto copy = std::make_unique<juce::XmlElement> (*document);
            change (*copy);
            return copy;
        }

        ProcessorHarness source;
        // These bytes and the document below hold the same state. Tests about size and truncation
        // use the bytes, tests about content use the document.
        juce::MemoryBlock saved;
        int savedCount = 0;
        int savedCursor = 0;
        std::unique_ptr<juce::XmlElement> document;
    };
} // namespace

TEST_F (PluginState, savedStateComesBackWhole)
{
    KestovanProcessor restored;
    load (restored, saved);

    ParameterCache sourceValues (source.processor->parameters);
    ParameterCache restoredValues (restored.parameters);
    // The values are compared exactly, so writing a float as text and reading it back must not
    // lose a single bit.
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (restoredValues.valueAt (i), sourceValues.valueAt (i)) << parameterIds[static_cast<std::size_t> (i)];

    EXPECT_EQ (restored.getHistoryCount(), savedCount);
    EXPECT_EQ (restored.getHistoryCursor(), savedCursor);
    EXPECT_EQ (restored.getCurrentPattern(), source.processor->getCurrentPattern());
    // Reading the history moves the cursor in both processors and puts it back, so the byte
    // comparison and the rolls that follow still start from the saved position.
    EXPECT_EQ (historyOf (restored), historyOf (*source.processor));
    // Saving what was loaded must give the same bytes, which also catches any state that the
    // separate comparisons above do not cover.
    EXPECT_EQ (saveState (restored), saved);

    // The generator came back too: the next roll draws the same request in both.
    source.processor->rollNewPattern();
    restored.rollNewPattern();
    EXPECT_EQ (restored.getCurrentPattern(), source.processor->getCurrentPattern());
}

// Loads into the processor that made the state, after a pattern setting, a sound setting and the
// history have all moved on. The load must replace the history rather than append to it, hence the
// check of the count.
TEST_F (PluginState, loadReplacesWhatChangedSinceTheSave)
{
    source.setParameter (parameterIndex::family, 1.0f);
    source.setParameter (parameterIndex::volume, 0.1f);
    source.processor->rollNewPattern();
    load (*source.processor, saved);

    EXPECT_EQ (saveState (*source.processor), saved);
    EXPECT_EQ (source.processor->getHistoryCount(), savedCount);
}

TEST_F (PluginState, savingRightAfterAChangeStoresTheNewPatternAsCurrent)
{
    ProcessorHarness fresh;
    fresh.setParameter (parameterIndex::scale, 6.0f);
    // The save follows the change directly, so the new pattern must be in it even if the worker
    // has not yet run.
    const auto block = saveState (*fresh.processor);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    auto* model = childOfType (*xml, "Model");
    // Child 0 is the pattern the processor started with and child 1 the one made for scale 6. The
    // cursor counts from 0 as well, so 1 means the second entry.
    ASSERT_EQ (model->getNumChildElements(), 2);
    EXPECT_EQ (model->getIntAttribute ("cursor"), 1);
    EXPECT_EQ (model->getChildElement (1)->getStringAttribute ("scale"), "6");
}

TEST_F (PluginState, sizeLimits)
{
    EXPECT_TRUE (loadsIntoFreshProcessor (saved));

    KestovanProcessor target;
    // One processor takes all three calls, and a single comparison at the end shows that none of
    // them had an effect.
    const auto before = saveState (target);
    target.setStateInformation (saved.getData(), 0);
    target.setStateInformation (nullptr, static_cast<int> (saved.getSize()));
    target.setStateInformation (saved.getData(), -5);
    EXPECT_EQ (saveState (target), before);

    // JUCE's envelope carries the text length, so padding after it keeps the state valid.
    auto padded = saved;
    // The limit applies to the whole block and not to the text inside it: 4 * 1024 * 1024 =
    // 4194304 bytes still load, and one more is refused although the text is the same. Passing
    // true fills the added bytes with zeros.
    padded.setSize (4194304, true);
    EXPECT_TRUE (loadsIntoFreshProcessor (padded)) << "4 MiB is still parsed";
    padded.setSize (4194305, true);
    EXPECT_FALSE (loadsIntoFreshProcessor (padded));
}

// Each case changes one thing in the saved document and states whether the result may still load.
// The order of the two children and unknown properties do not matter, while the number of
// children, their tags and the schema text must match exactly.
TEST_F (PluginState, documentShapeEdits)
{
    using Edit = std::function<void (juce::XmlElement&)>;
    struct Case
    {
        const char* name;
        Edit edit;
        bool accepted;
    };

    // The saved tree holds 29 parameters. Renaming drive to glide keeps that count but leaves two
    // entries for glide and none for drive, so counting alone would not catch it. The increment is
    // hexadecimal: 4a is 74, an even number, and a PCG generator needs an odd one. In the last
    // case root says 2 while the current pattern was made for 3, so the two parts disagree.
    const Case cases[] = {
        { "unchanged", [] (juce::XmlElement&) {}, true },
        { "schema 2", [] (juce::XmlElement& x) { x.setAttribute ("schema", "2"); }, false },
        { "schema 1.0", [] (juce::XmlElement& x) { x.setAttribute ("schema", "1.0"); }, false },
        { "schema with a space", [] (juce::XmlElement& x) { x.setAttribute ("schema", " 1"); }, false },
        { "no schema", [] (juce::XmlElement& x) { x.removeAttribute ("schema"); }, false },
        { "foreign root", [] (juce::XmlElement& x) { x.setTagName ("OtherState"); }, false },
        { "a third child", [] (juce::XmlElement& x) { x.createNewChildElement ("Extra"); }, false },
        { "no model", [] (juce::XmlElement& x) { x.removeChildElement (x.getChildByName ("Model"), true); }, false },
        { "two parameter trees",
          [] (juce::XmlElement& x)
          {
              // The model goes first so that the root still has two children and the refusal
              // cannot come from their number.
              x.removeChildElement (x.getChildByName ("Model"), true);
              // The parent takes ownership of the element passed to it.
              x.addChildElement (new juce::XmlElement (*x.getChildByName ("KESTOVAN_PARAMS")));
          },
          false },
        { "model first",
          [] (juce::XmlElement& x)
          {
              auto* params = x.getChildByName ("KESTOVAN_PARAMS");
              // Passing false detaches the element without deleting it. Adding it again puts it at
              // the end, behind the model, and gives ownership back to the root.
              x.removeChildElement (params, false);
              x.addChildElement (params);
          },
          true },
        { "extra properties everywhere",
          [] (juce::XmlElement& x)
          {
              // Written with entities and character references, which the load must take.
              x.setAttribute ("note", juce::String::fromUTF8 ("a<b & \"c\" > d\tf\xc3\xa9"));
              x.getChildByName ("KESTOVAN_PARAMS")->setAttribute ("note", "x");
              paramWithId (x, "volume")->setAttribute ("note", "x");
          },
          true },
        { "28 parameters",
          [] (juce::XmlElement& x)
          { x.getChildByName ("KESTOVAN_PARAMS")->removeChildElement (paramWithId (x, "drive"), true); },
          false },
        { "30 parameters",
          [] (juce::XmlElement& x)
          {
              // The tree must match the known parameters exactly, so an additional one is refused
              // rather than skipped.
              auto* extra = x.getChildByName ("KESTOVAN_PARAMS")->createNewChildElement ("PARAM");
              extra->setAttribute ("id", "sparkle");
              extra->setAttribute ("value", "0");
          },
          false },
        { "unknown id", [] (juce::XmlElement& x) { paramWithId (x, "drive")->setAttribute ("id", "Drive"); }, false },
        { "duplicate id", [] (juce::XmlElement& x) { paramWithId (x, "drive")->setAttribute ("id", "glide"); }, false },
        { "missing value", [] (juce::XmlElement& x) { paramWithId (x, "drive")->removeAttribute ("value"); }, false },
        { "foreign parameter element", [] (juce::XmlElement& x) { paramWithId (x, "drive")->setTagName ("PARAMETER"); },
          false },
        { "even generator increment",
          [] (juce::XmlElement& x) { x.getChildByName ("Model")->setAttribute ("rngIncrement", "4a"); }, false },
        { "parameters describe another pattern",
          [] (juce::XmlElement& x) { paramWithId (x, "root")->setAttribute ("value", "2"); }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (loadsIntoFreshProcessor (*edited (c.edit)), c.accepted) << c.name;
}

TEST_F (PluginState, parameterValueTexts)
{
    struct Case
    {
        const char* id;
        const char* value;
        bool accepted;
    };

    // The saved pattern has root 3, octave 2, 2 bars (item 1) and both style seed halves 3; its
    // sound parameters are free. A half on an integer parameter must not load as another seed.
    const Case cases[] = {
        { "volume", "0.5", true },        { "volume", "5e-1", true },        { "volume", " 0.5", false },
        { "volume", "0.5 ", false },      { "volume", "", false },           { "volume", "0,5", false },
        { "volume", "0.5dB", false },     { "volume", "nan", false },        { "volume", "inf", false },
        { "volume", "1e999", false },     { "volume", "5e-0001", true },     { "volume", "1e-1000011920929", false },
        { "cutoff", "1.234e+003", true }, { "volume", "1.0000005", true },   { "volume", "1.00001", false },
        { "volume", "-0.0000005", true }, { "volume", "-0.00001", false },   { "lockScale", "0.999995", true },
        { "lockScale", "0.5", false },    { "lockScale", "1.00002", false }, { "bars", "1.000009", true },
        { "bars", "1.00002", false },     { "bars", "2.00002", false },      { "octave", "1.5", true },
        { "octave", "2.5", false },       { "styleLo", "2.5", false },       { "styleLo", "3.4", true },
        { "styleHi", "2.5", false },      { "styleHi", "3.5", false },       { "root", "3", true },
        { "root", "2", false },           { "localTempo", "39.99", false },  { "rollTrigger", "1", true },
    };

    for (const auto& c : cases)
    {
        // The value is set as text, so spaces, commas and exponents reach the loader just as the
        // table spells them.
        const auto xml =
            edited ([&c] (juce::XmlElement& x) { paramWithId (x, c.id)->setAttribute ("value", c.value); });
        EXPECT_EQ (loadsIntoFreshProcessor (*xml), c.accepted) << c.id << " = \"" << c.value << "\"";
    }
}

TEST_F (PluginState, stateSavedWithTheTriggerRaisedLoadsWithoutRolling)
{
    // Preparing polls the model, so each step below is seen whether or not the worker got there first.
    source.setParameter (parameterIndex::rollTrigger, 1.0f);
    source.prepare (48000.0);
    // The trigger going from 0 to 1 rolled once, and the new pattern stands directly after the
    // entry the cursor was on.
    ASSERT_EQ (source.processor->getHistoryCursor(), savedCursor + 1);
    const auto block = saveState (*source.processor);
    const auto count = source.processor->getHistoryCount();

    ProcessorHarness target;
    // For the target the trigger jumps from 0 to 1 through the load. That must not count as a
    // press, or opening a project would change its pattern.
    load (*target.processor, block);
    target.prepare (48000.0);
    EXPECT_EQ (target.processor->getHistoryCount(), count) << "the raised trigger did not roll";

    // The trigger has to be seen low before it can rise again, hence a prepare after each write.
    // Without the first one both writes could pass unnoticed as no change at all.
    target.setParameter (parameterIndex::rollTrigger, 0.0f);
    target.prepare (48000.0);
    target.setParameter (parameterIndex::rollTrigger, 1.0f);
    target.prepare (48000.0);
    EXPECT_EQ (target.processor->getHistoryCount(), count + 1);
}

TEST_F (PluginState, loadedPatternIsTakenAsStoredAndPlayed)
{
    // A stored pattern whose notes the generator would not make: the load keeps them as they are.
    auto xml = edited (
        [] (juce::XmlElement& x)
        {
            auto* model = x.getChildByName ("Model");
            // The children of the model are the history entries in order, so the cursor attribute
            // picks the current one directly.
            auto* current = model->getChildElement (model->getIntAttribute ("cursor"));
            current->deleteAllChildElements();
            auto* note = current->createNewChildElement ("Note");
            for (const auto& [name, value] : { std::pair { "pitch", "77" },
                                               { "start", "0" },
                                               { "gate", "480" },
                                               { "velocity", "99" },
                                               { "accent", "0" },
                                               { "slide", "0" } })
                note->setAttribute (name, value);
        });

    ProcessorHarness target;
    load (*target.processor, toBlob (*xml));
    // Only the notes were replaced. The request stored with the pattern still agrees with the
    // parameters, which is why the load accepts it, and the number of steps follows from the
    // single Note element.
    const auto current = target.processor->getCurrentPattern();
    ASSERT_EQ (current.numSteps, 1);
    EXPECT_EQ (current.steps[0].pitch, 77);

    // The note starts at tick 0, so playing from position 0 makes it sound within the first block.
    target.playHead.play (0.0, 120.0);
    target.prepare (48000.0, 512);
    target.render (512);
    ASSERT_EQ (target.noteOns().size(), 1U);
    EXPECT_EQ (target.noteOns()[0].message.getNoteNumber(), 77);
}

// Feeds truncated, random and mutated input to one long-lived processor. After each load it must
// either be unchanged or hold a complete state that agrees with itself.
TEST_F (PluginState, hostileBlobsNeverCrashNorApplyPartly)
{
    KestovanProcessor target;
    const auto pristine = saveState (target);
    const auto expectUnchangedOrWhole = [&] (const juce::MemoryBlock& block, const char* what, int round)
    {
        load (target, block);
        const auto now = saveState (target);
        if (now == pristine)
            return;

        // A mutation that still makes a valid state may load, but only as a whole consistent state.
        const auto current = target.getCurrentPattern();
        EXPECT_EQ (ParameterCache (target.parameters).getRequest(), current.request) << what << " " << round;
        // A second processor loads what the target now saves and must save the same again, which a
        // half-applied state would be unlikely to survive.
        KestovanProcessor check;
        load (check, now);
        EXPECT_EQ (saveState (check), now) << what << " " << round;
        // Puts the target back to its starting state, so the next input is again compared with the
        // same reference.
        load (target, pristine);
        ASSERT_EQ (saveState (target), pristine);
    };

    const auto* bytes = static_cast<const char*> (saved.getData());
    const auto size = saved.getSize();

    // The step grows with the length: 0, 1, 2, 3, 5, 7, 10, 14 and so on. Cuts inside the envelope
    // are tried densely, and later ones more sparsely to keep the run short.
    for (std::size_t length = 0; length < size; length += 1 + length / 3)
        expectUnchangedOrWhole (juce::MemoryBlock (bytes, length), "truncated", static_cast<int> (length));

    // The fixed seed gives the same inputs on every run, so the round number in a failure message
    // is enough to reproduce it.
    auto random = seedStream (99, 7);
    for (int round = 0; round < 200; ++round)
    {
        // The size lies between 64 and 4159 bytes, because the bound itself is never drawn.
        juce::MemoryBlock noise (64 + random.nextBounded (4096));
        for (std::size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = static_cast<char> (random.next());
        if (round % 2 == 0)
            noise.copyFrom (bytes, 0, 8); // a valid envelope header around garbage
        expectUnchangedOrWhole (noise, "random", round);
    }

    const auto text = document->toString();
    for (int round = 0; round < 300; ++round)
    {
        auto mutated = text;
        // Makes one to three edits per round, each working on the result of the one before.
        for (int edits = 1 + static_cast<int> (random.nextBounded (3)); edits > 0; --edits)
        {
            // The length is read again for each edit because the previous one may have changed it.
            // Three edits remove at most 3 * 39 characters, so the text cannot become empty and
            // the bound stays above zero.
            const auto at = static_cast<int> (random.nextBounded (static_cast<std::uint32_t> (mutated.length())));
            // The bound must equal the number of characters in the string, 28, not counting its
            // closing zero. Change both together.
            const juce::juce_wchar replacement = "<>/\"=0123456789- xPNoteModel"[random.nextBounded (28)];
            // The three kinds of edit overwrite one character, delete up to 39, or repeat up to 30
            // in place, which can double attributes and tags.
            switch (random.nextBounded (3))
            {
            case 0:
                mutated = mutated.replaceSection (at, 1, juce::String::charToString (replacement));
                break;
            case 1:
                mutated = mutated.replaceSection (at, static_cast<int> (random.nextBounded (40)), {});
                break;
            default:
                mutated = mutated.replaceSection (at, 0, mutated.substring (at, at + 30));
                break;
            }
        }

        expectUnchangedOrWhole (blobOfText (mutated), "mutated", round);
    }
}

TEST_F (PluginState, textOtherThanPlainXmlIsRefusedBeforeParsing)
{
    // On each of these JUCE's parser loops for ever, reads past the end of the text or exhausts the stack.
    const auto text = document->toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
    // This position is directly behind the name of the root tag, where another attribute can be
    // inserted.
    const auto rootEnd = text.find ("<KestovanState") + std::string_view ("<KestovanState").size();
    // Searching from rootEnd passes over the closing bracket of the XML declaration. The result is
    // the position just behind the root's opening tag, where child content begins.
    const auto rootTagEnd = text.find ('>', rootEnd) + 1;
    struct Case
    {
        const char* name;
        std::string text;
        bool accepted;
    };

    // The first two rows show that both layouts JUCE writes are still accepted, so the check does
    // not depend on line breaks. The byte f0 announces a four-byte UTF-8 character, but the text
    // ends right after it.
    const Case cases[] = {
        { "as saved", text, true },
        { "indented over several lines", document->toString().toStdString(), true },
        { "a processing instruction among child elements, after an unbalanced quote",
          R"(<Pattern  resolvles="1"><Note pit79" accent=<?xm" -8"?>"0" slide==""0"/rn>)", false },
        { "a multi-byte character cut off at the end of the text",
          text.substr (0, text.rfind ("</KestovanState>")) + "\xf0", false },
        { "a stray byte in a property that is otherwise ignored",
          text.substr (0, rootEnd) + " note=\"x\xff\xff\xff\xff\"" + text.substr (rootEnd), false },
        { "nesting hidden from a scan behind an unbalanced quote",
          "<Model><b pit79\"" + juce::String::repeatedString ("<a>", 200000).toStdString() + "\"/></Model>", false },
        { "a comment", text.substr (0, rootTagEnd) + "<!-- x -->" + text.substr (rootTagEnd), false },
        { "text between the elements", text.substr (0, text.rfind ("</KestovanState>")) + "x</KestovanState>", false },
    };

    // The texts go in as raw bytes, since two of them are not valid UTF-8 and must not be altered
    // on a way through juce::String.
    for (const auto& c : cases)
        EXPECT_EQ (loadsIntoFreshProcessor (blobOfBytes (c.text)), c.accepted) << c.name;
}

// JUCE's parser calls itself for each nested element, so 200000 levels would use up the stack. The
// refusal has to happen before the parser is started.
TEST_F (PluginState, deeplyNestedXmlIsRefusedWithoutParsing)
{
    const auto nested = "<KestovanState schema=\"1\">" + juce::String::repeatedString ("<a>", 200000);

    EXPECT_FALSE (loadsIntoFreshProcessor (blobOfText (nested)));
}
} // namespace kestovan

namespace kestovan
{
TEST (PluginStateFromHost, everyStateSavedAfterHostileValuesLoadsBackWhole)
{
    // Every parameter given every unreadable text and every kind of normalised value a hostile host
    // might send, the way JUCE's VST3 wrapper passes them on, ending with one that is no number.
    KestovanProcessor source;
    for (auto* p : source.getParameters())
    {
        for (const auto* text : { "nan", "inf", "-inf", "", "abc", "1e999", "-1e999", "99999999999" })
            p->setValueNotifyingHost (p->getValueForText (text));
        for (const auto value : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                  1e30f, -7.0f, std::numeric_limits<float>::quiet_NaN() })
            p->setValueNotifyingHost (value);
    }
    const auto saved = saveState (source);

    const auto document = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (document, nullptr);
    auto* tree = document->getChildByName ("KESTOVAN_PARAMS");
    ASSERT_NE (tree, nullptr);
    for (auto* param : tree->getChildIterator())
    {
        const auto id = param->getStringAttribute ("id");
        const auto text = param->getStringAttribute ("value");
        const auto value = text.getDoubleValue();
        const auto& range = source.parameters.getParameter (id)->getNormalisableRange();
        EXPECT_TRUE (std::isfinite (value) && value >= static_cast<double> (range.start)
                     && value <= static_cast<double> (range.end))
            << id << " = " << text;
    }

    KestovanProcessor restored;
    load (restored, saved);
    EXPECT_EQ (saveState (restored), saved);
}
} // namespace kestovan
