#include "EditorTestSupport.h"

#include "pattern/MidiFileBytes.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace kestovan
{
namespace
{
    // Status colours the tests expect: amber goes with a refused filename, dim with a finished
    // save or a cancel.
    const juce::Colour amber { 0xffffb86b };
    const juce::Colour dim { 0xff8b9fa7 };

    // Finds a component of a type anywhere below a parent.
    template <typename Type> Type* findBelow (juce::Component& parent)
    {
        // Depth first: a child is tested before its own children, and the parent passed in is not
        // tested itself. Null means no match, which the dialog tests use to show that the dialog
        // has gone.
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child))
                return found;
            if (auto* found = findBelow<Type> (*child))
                return found;
        }
        return nullptr;
    }

    // Takes the first button in depth-first order whose text matches exactly, so a label that
    // occurs twice gives the earlier one.
    juce::TextButton* buttonLabelled (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText() == text)
                return button;
            if (auto* found = buttonLabelled (*child, text))
                return found;
        }
        return nullptr;
    }

    // The result of the load is not checked: a missing file leaves the block empty and gives an
    // empty vector, so a failed export shows up as a difference in bytes.
    std::vector<std::uint8_t> contentsOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        const auto* data = static_cast<const std::uint8_t*> (block.getData());
        return { data, data + block.getSize() };
    }

    // Exports into a fresh folder of its own.
    class EditorExport : public EditorTest
    {
    protected:
        // createTempFile only picks an unused name, so the folder has to be made here before a
        // test can write into it.
        EditorExport() { folder.createDirectory(); }
        ~EditorExport() override { folder.deleteRecursively(); }

        juce::Button& exportButton() { return widget<juce::Button> ("exportMidi"); }

        // Uses the snapshot's own pattern and tempo, not the processor's current ones, which may
        // have changed since the snapshot was taken.
        std::vector<std::uint8_t> bytesOf (const MidiSnapshot& s) { return buildMidiFile (s.pattern, s.tempoBpm, 1); }

        const juce::File folder = juce::File::createTempFile ("");
        // Built from folder, so it must stay declared after it: members are initialised in order
        // of declaration.
        const juce::File song = folder.getChildFile ("song.mid");
    };
} // namespace

TEST_F (EditorExport, cancelWritesNothing)
{
    // A default-constructed File stands for a dialog closed without a choice.
    editor->handleExportResult (juce::File(), editor->makeMidiSnapshot());
    EXPECT_EQ (statusText(), "Export cancelled");
    EXPECT_EQ (statusColour(), dim);
    EXPECT_TRUE (exportButton().isEnabled());
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
}

TEST_F (EditorExport, nameWithoutExtensionIsSavedAsMid)
{
    // The tempo has to be set before the snapshot, which carries it into the file. 93 is exact in
    // both float and double, so the comparison below needs no tolerance.
    processor->lastTempo = 93.0f;
    const auto snapshot = editor->makeMidiSnapshot();
    EXPECT_EQ (snapshot.tempoBpm, 93.0);

    editor->handleExportResult (folder.getChildFile ("song"), snapshot);
    EXPECT_EQ (statusText(), "Saved MIDI: song.mid");
    EXPECT_EQ (statusColour(), dim);
    EXPECT_EQ (contentsOf (song), bytesOf (snapshot));
    // The extension must be part of the only name written, with no second file left under the bare
    // name.
    EXPECT_FALSE (folder.getChildFile ("song").exists());
}

TEST_F (EditorExport, addedExtensionNeverReplacesAnExistingFile)
{
    // The user would have picked "song", not "song.mid", and so never agreed to replace this file.
    // The export must refuse and leave its text alone.
    ASSERT_TRUE (song.replaceWithText ("mine"));
    editor->handleExportResult (folder.getChildFile ("song"), editor->makeMidiSnapshot());

    EXPECT_EQ (statusText(), "Filename exists. Choose the existing .mid file explicitly to replace it");
    EXPECT_EQ (statusColour(), amber);
    EXPECT_EQ (song.loadFileAsString(), "mine");
}

TEST_F (EditorExport, explicitlyChosenFileIsReplacedWhole)
{
    // Longer than a MIDI file, so that a write into it would leave a tail.
    ASSERT_TRUE (song.replaceWithText (juce::String::repeatedString ("old ", 2000)));
    const auto snapshot = editor->makeMidiSnapshot();
    // Here the full name is chosen, extension included, which counts as consent to replace the
    // file. The old content is 4 x 2000 = 8000 bytes, and comparing whole files would reveal any
    // of it left at the end.
    editor->handleExportResult (song, snapshot);

    EXPECT_EQ (statusText(), "Saved MIDI: song.mid");
    EXPECT_EQ (contentsOf (song), bytesOf (snapshot));
}

TEST_F (EditorExport, otherExtensionsAreRefusedByTheWriter)
{
    editor->handleExportResult (folder.getChildFile ("song.txt"), editor->makeMidiSnapshot());
    EXPECT_EQ (statusText(), "Choose a MIDI filename ending in .mid or .midi");
    EXPECT_EQ (statusColour(), amber);
    // The refusal has to come before anything is created, so not even an empty song.txt may
    // remain.
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
}

TEST_F (EditorExport, invalidTypedSeedOpensNoDialog)
{
    // 4294967296 is 2^32, one more than a 32-bit unsigned seed can hold. Passing false sets the
    // text without a change message, so it is the click that has to read and reject it.
    widget<juce::TextEditor> ("variationSeed").setText ("4294967296", false);
    exportButton().onClick();

    EXPECT_EQ (statusText(), "Seed must be a number from 0 to 4294967295");
    EXPECT_TRUE (exportButton().isEnabled());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (EditorExport, savesThePatternOfTheClickThroughTheDialog)
{
    widget<juce::TextEditor> ("styleSeed").setText ("2024", false);
    exportButton().onClick();
    // Taken after the click, because the click commits the typed seed, and before the pattern is
    // rolled again below. It therefore equals what the export should have captured.
    const auto clicked = editor->makeMidiSnapshot();
    EXPECT_EQ (clicked.pattern.request.seeds.style, 2024U) << "the typed seed is committed first";
    EXPECT_FALSE (exportButton().isEnabled()) << "one dialog at a time";

    // The search starts at the editor because the dialog is a component inside it, not a window of
    // its own.
    auto* browser = findBelow<juce::FileBrowserComponent> (*editor);
    ASSERT_NE (browser, nullptr) << "the dialog is open";
    EXPECT_TRUE (browser->isSaveMode());
    EXPECT_EQ (browser->getSelectedFile (0).getFileName(), "KESTOVAN.mid");

    // The pattern changes while the dialog is open.
    processor->rollNewPattern();
    // If the roll happened to give the same request, the byte comparison could not tell the
    // clicked pattern from the current one.
    ASSERT_NE (processor->getCurrentPattern().request, clicked.pattern.request);

    // An absolute path replaces the folder the browser is showing, so the file lands in the test's
    // own folder.
    browser->setFileName (song.getFullPathName());
    // Asks the browser for its verb instead of spelling out the button's label here.
    auto* save = buttonLabelled (*editor, browser->getActionVerb());
    ASSERT_NE (save, nullptr);
    save->onClick();
    // The dialog's result arrives through the message loop, so nothing is saved or closed until
    // messages are dispatched.
    runMessageLoopFor (50);

    EXPECT_EQ (statusText(), "Saved MIDI: song.mid");
    EXPECT_EQ (contentsOf (song), bytesOf (clicked));
    EXPECT_TRUE (exportButton().isEnabled());
    EXPECT_EQ (findBelow<juce::FileBrowserComponent> (*editor), nullptr) << "the dialog has closed";
}

TEST_F (EditorExport, closingTheEditorWhileTheDialogIsOpenEndsTheExport)
{
    exportButton().onClick();
    ASSERT_NE (findBelow<juce::FileBrowserComponent> (*editor), nullptr);

    closeEditor();
    // Gives callbacks still queued by the dialog a chance to run after the editor is gone.
    runMessageLoopFor (50);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // The processor and a new editor carry on.
    editor.reset (dynamic_cast<KestovanEditor*> (processor->createEditorIfNeeded()));
    EXPECT_TRUE (exportButton().isEnabled());
}

TEST_F (EditorExport, midicsvReadsTheExportedNotes)
{
    // An acid pattern with accents and slides into other pitches.
    setParameterValue (processor->parameters, parameterIndex::family, 1.0f);
    setParameterValue (processor->parameters, parameterIndex::feel, 4.0f);
    setParameterValue (processor->parameters, parameterIndex::bars, 2.0f);
    const auto snapshot = editor->makeMidiSnapshot();
    const auto& pattern = snapshot.pattern;
    ASSERT_TRUE (std::any_of (pattern.steps.begin(), pattern.steps.begin() + pattern.numSteps,
                              [] (const Step& s) { return s.slide; }));
    editor->handleExportResult (song, snapshot);
    ASSERT_TRUE (song.existsAsFile()) << statusText();

    juce::ChildProcess midicsv;
    ASSERT_TRUE (midicsv.start (juce::StringArray { "midicsv", song.getFullPathName() },
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        << "midicsv is missing (./scripts/setup tests installs it)";
    const auto csv = midicsv.readAllProcessOutput();
    ASSERT_TRUE (midicsv.waitForProcessToFinish (10000));
    ASSERT_EQ (midicsv.getExitCode(), 0U) << csv;

    using Event = std::tuple<int, juce::String, int, int>; // tick, kind, note, velocity
    std::multiset<Event> read, expected;
    for (const auto& line : juce::StringArray::fromLines (csv))
    {
        auto fields = juce::StringArray::fromTokens (line, ",", "\"");
        fields.trim();
        if (fields.size() == 6 && (fields[2] == "Note_on_c" || fields[2] == "Note_off_c"))
        {
            EXPECT_EQ (fields[3], "0") << "channel 1";
            read.insert ({ fields[1].getIntValue(), fields[2], fields[4].getIntValue(), fields[5].getIntValue() });
        }
    }

    for (int i = 0; i < pattern.numSteps; ++i)
    {
        const auto& step = pattern.steps[static_cast<std::size_t> (i)];
        // A slide into another pitch holds the note one tick into the next.
        const bool overlaps = step.slide && i + 1 < pattern.numSteps
                              && pattern.steps[static_cast<std::size_t> (i + 1)].pitch != step.pitch;
        expected.insert ({ step.start, "Note_on_c", step.pitch, step.velocity });
        expected.insert ({ step.start + step.gate + (overlaps ? 1 : 0), "Note_off_c", step.pitch, 0 });
    }
    EXPECT_EQ (read, expected) << csv;
    EXPECT_TRUE (csv.contains ("Header, 0, 1, 960")) << csv;
}
} // namespace kestovan
