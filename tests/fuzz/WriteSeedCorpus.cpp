// Writes the fuzz targets' seed corpus: states, models, patterns and parameter trees made by the
// instrument itself, and a few edge cases. Run from the fuzz build after a format change:
//   build-asan/tests/fuzz/kestovan_fuzz_seeds tests/fuzz/corpus
#include "ExportInputBytes.h"

#include "tests/pattern/TestPatterns.h"

#include "pattern/ModelXml.h"
#include "pattern/PatternGenerator.h"
#include "processor/KestovanProcessor.h"
#include "processor/ParameterWrites.h"
#include "processor/PluginState.h"

#include <iostream>
#include <memory>

namespace kestovan
{
namespace
{
    // Set in main before the first seed is written; writeSeed resolves its folders against it.
    juce::File corpusRoot;

    // The seed goes to target/name below the corpus root. An existing file of that name is
    // replaced, so a second run refreshes the seeds in place.
    void writeSeed (const char* target, const char* name, const void* data, std::size_t size)
    {
        const auto folder = corpusRoot.getChildFile (target);
        folder.createDirectory();
        folder.getChildFile (name).replaceWithData (data, size);
    }

    // Stores the UTF-8 bytes without a terminating zero or an envelope. The XML targets wrap their
    // input in the envelope themselves, through stateBlobOfText.
    void writeSeed (const char* target, const char* name, const juce::String& text)
    {
        writeSeed (target, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::String singleLine (const juce::ValueTree& tree)
    {
        return tree.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    juce::MemoryBlock saveState (KestovanProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // The block has to be a state the processor saved: the parsed XML is dereferenced without a
    // null check.
    juce::ValueTree stateTree (const juce::MemoryBlock& block)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
        return juce::ValueTree::fromXml (*xml);
    }

    // The way back from stateTree: puts an edited tree into the binary envelope that a state load
    // expects.
    juce::MemoryBlock blobOf (const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
        return block;
    }

    // A history of several patterns with the cursor stepped back, locks, moved sound controls and a
    // generator that has moved on.
    juce::MemoryBlock rolledState()
    {
        KestovanProcessor processor;
        auto& parameters = processor.parameters;
        setParameterValue (parameters, parameterIndex::root, 3.0f);
        setParameterValue (parameters, parameterIndex::lockRoot, 1.0f);
        setParameterValue (parameters, parameterIndex::lockBars, 1.0f);
        setParameterValue (parameters, parameterIndex::cutoff, 1234.0f);
        processor.setSeed (true, 0x00030003);
        // The step back after two rolls leaves the newer pattern in the history, ahead of the
        // cursor.
        processor.rollNewPattern();
        processor.rollNewPattern();
        processor.goToPreviousPattern();
        return saveState (processor);
    }

    // Dense eight-bar acid patterns with slides.
    juce::MemoryBlock longPatternsState()
    {
        KestovanProcessor processor;
        auto& parameters = processor.parameters;
        setParameterValue (parameters, parameterIndex::family, 1.0f);
        setParameterValue (parameters, parameterIndex::feel, 4.0f);
        // The parameter holds 3 for eight bars, whereas the settings passed to generatePattern
        // hold the 8 itself.
        setParameterValue (parameters, parameterIndex::bars, 3.0f);
        setParameterValue (parameters, parameterIndex::octave, -2.0f);
        processor.getCurrentPattern();
        // Nothing lowers the trigger again before the save, so the state is stored with it raised.
        setParameterValue (parameters, parameterIndex::rollTrigger, 1.0f);
        processor.setSeed (false, 0xffffffff);
        return saveState (processor);
    }

    void writeStateSeeds()
    {
        KestovanProcessor fresh;
        const auto initial = saveState (fresh);
        const auto rolled = rolledState();
        const auto longPatterns = longPatternsState();
        writeSeed ("state", "initial", initial.getData(), initial.getSize());
        writeSeed ("state", "rolled-history", rolled.getData(), rolled.getSize());
        writeSeed ("state", "eight-bar-acid-trigger-raised", longPatterns.getData(), longPatterns.getSize());

        // A ValueTree is a handle to shared data, so each edited seed parses the rolled state
        // afresh and starts from an unedited tree.
        auto modelFirst = stateTree (rolled);
        const auto parameters = modelFirst.getChildWithName (pluginState::parametersType);
        // The local handle keeps the removed child alive, and appending it puts the parameters
        // behind the model. The content stays the same; just the order differs.
        modelFirst.removeChild (parameters, nullptr);
        modelFirst.appendChild (parameters, nullptr);
        const auto reordered = blobOf (modelFirst);
        writeSeed ("state", "edge-model-first", reordered.getData(), reordered.getSize());

        // rolledState set and locked root 3. Changing it to 2 in the parameters alone leaves the
        // model as it was, so the two halves of the state disagree.
        auto otherRoot = stateTree (rolled);
        otherRoot.getChildWithName (pluginState::parametersType)
            .getChildWithProperty ("id", "root")
            .setProperty ("value", "2", nullptr);
        const auto refused = blobOf (otherRoot);
        writeSeed ("state", "edge-parameters-describe-another-pattern", refused.getData(), refused.getSize());

        // The header still declares the full text length, but the data stops halfway.
        writeSeed ("state", "edge-truncated", initial.getData(), initial.getSize() / 2);
    }

    // The target runs both the model reader and the pattern reader on the root and its children,
    // so whole models and single patterns can share one corpus folder.
    void writeModelSeeds()
    {
        const auto rolled = stateTree (rolledState());
        writeSeed ("model-xml", "rolled-model", singleLine (rolled.getChildWithName (modelXml::modelType)));
        writeSeed ("model-xml", "one-bar-pattern",
                   singleLine (patternToTree (generatePattern ({ 11, 6, 1, 0, 1, 3 }, { 0, 4294967295 }))));
        writeSeed ("model-xml", "every-step-pattern", singleLine (patternToTree (everyStepPattern())));

        // These spellings stand for plain numbers: 007 is 7 and -0 is 0. The target compares the
        // patterns it reads, not their texts, so they may be written back differently.
        auto textForms = patternToTree (generatePattern ({}, {}));
        textForms.setProperty ("root", "007", nullptr);
        textForms.setProperty ("octave", "-0", nullptr);
        textForms.setProperty ("style", "00000000FFFFFFFF", nullptr);
        writeSeed ("model-xml", "edge-accepted-number-texts", singleLine (textForms));

        // The copy keeps the edit out of the rolled tree. Hexadecimal 4a is 74, an even number,
        // while isSoundLoadedModel demands an odd increment; a reader that accepted this seed
        // would fail the target's check.
        auto evenIncrement = rolled.getChildWithName (modelXml::modelType).createCopy();
        evenIncrement.setProperty ("rngIncrement", "4a", nullptr);
        writeSeed ("model-xml", "edge-even-increment", singleLine (evenIncrement));
    }

    void writeParameterTreeSeeds()
    {
        const auto rolled = stateTree (rolledState());
        const auto parameters = rolled.getChildWithName (pluginState::parametersType);
        writeSeed ("parameter-tree", "rolled-parameters", singleLine (parameters));

        // These parameters come straight from the live processor, without a trip through a saved
        // state.
        KestovanProcessor fresh;
        writeSeed ("parameter-tree", "initial-parameters", singleLine (fresh.parameters.copyState()));

        // Texts the check accepts though the instrument never writes them.
        auto edges = parameters.createCopy();
        // The ids must be stored ones, since a failed lookup gives an invalid tree that cannot
        // hold the value. The texts include an exponent (5e-1 is 0.5) and fractions such as 3.4.
        for (const auto& [id, value] : { std::pair { "volume", "1.0000005" },
                                         { "decay", "5e-1" },
                                         { "octave", "1.5" },
                                         { "lockScale", "0.999995" },
                                         { "styleLo", "3.4" } })
            edges.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
        writeSeed ("parameter-tree", "edge-accepted-value-texts", singleLine (edges));
    }

    // Packs pattern, tempo and channel into the export target's own input format, so these seeds
    // are not MIDI files.
    void writeExport (const char* name, const Pattern& pattern, double tempo, std::int32_t channel)
    {
        const auto bytes = exportInputBytes ({ pattern, tempo, channel });
        writeSeed ("midi-export", name, bytes.data(), bytes.size());
    }

    void writeMidiExportSeeds()
    {
        writeExport ("initial-pattern", generatePattern ({}, {}), 120.0, 1);
        // Channel 16 is the last MIDI channel; the seeds around it use channel 1, the first.
        writeExport ("eight-bar-acid", generatePattern ({ 9, 1, 1, 4, 8, 0 }, { 12345, 777 }), 174.0, 16);
        writeExport ("one-bar-random-feel", generatePattern ({ 2, 5, 0, 0, 1, -3 }, { 4294967295, 0 }), 10.0, 1);
        writeExport ("every-step-slides", everyStepPattern(), 1000.0, 7);

        Pattern threeNotes;
        threeNotes.request.settings.bars = 1;
        threeNotes.lengthTicks = ticksPerBar;
        // Has to match the number of slots filled below; the slots beyond it keep their default
        // value.
        threeNotes.numSteps = 3;
        threeNotes.steps[0] = { 36, 0, 240, 96, false, false };
        // The second note starts at tick 480 and lasts 240, so it ends at 720, exactly where the
        // third begins, and its slide has a note to lead into.
        threeNotes.steps[1] = { 36, 480, 240, 110, false, true };
        threeNotes.steps[2] = { 39, 720, 360, 100, false, false };
        writeExport ("three-notes-slide", threeNotes, 120.0, 1);

        // Differs from the pattern above in one flag: the last note now slides with no note after
        // it.
        auto lastSlides = threeNotes;
        lastSlides.steps[2].slide = true;
        writeExport ("edge-last-note-slides", lastSlides, 120.0, 1);
        writeExport ("edge-tempo-not-a-number", threeNotes, std::nan (""), 1);
    }
} // namespace
} // namespace kestovan

int main (int argc, char** argv)
{
    using namespace kestovan;

    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " CORPUS_FOLDER\n";
        return 2;
    }

    // Has to exist before the first processor is made. The processors are local to the writers
    // called below, so they are gone before JUCE shuts down.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it is.
    corpusRoot = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    writeStateSeeds();
    writeModelSeeds();
    writeParameterTreeSeeds();
    writeMidiExportSeeds();
    return 0;
}
