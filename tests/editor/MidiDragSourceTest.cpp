/*
 * Drives a tile with made-up mouse events and checks the files in its drag folder and the messages
 * it reports. A press asks the provider for a snapshot, and the first movement of more than four
 * pixels writes that snapshot to a file and tries to start the drag. Each test builds on this
 * order and swaps the provider or blocks the folder to make one stage fail.
 */
#include "editor/MidiDragSource.h"
#include "tests/editor/MouseEvents.h"

#include <gtest/gtest.h>

#include "pattern/PatternGenerator.h"
#include "tests/pattern/MidiFileReader.h"

#include <stdexcept>

namespace kestovan
{
namespace
{
    // The defaulted comparison lets a test compare whole message lists, so text, error flag, order
    // and number are checked together.
    struct Message
    {
        juce::String text;
        bool isError;
        bool operator== (const Message&) const = default;
    };

    // GoogleTest finds this by argument lookup and prints readable messages when a comparison
    // fails.
    std::ostream& operator<< (std::ostream& out, const Message& m)
    {
        return out << (m.isError ? "error: " : "info: ") << m.text;
    }

    // A tile over a fresh drag folder of its own, with a provider that counts its calls.
    class MidiDragSourceTest : public ::testing::Test
    {
    protected:
        MidiDragSourceTest()
        {
            tile.setBounds (0, 0, 130, 31);
            tile.onStatus = [this] (const juce::String& text, bool isError) { messages.push_back ({ text, isError }); };
        }
        // The drag folder lies three levels below root, so deleting root also removes the parents
        // the tile had to create.
        ~MidiDragSourceTest() override { root.deleteRecursively(); }

        juce::Array<juce::File> dragFiles() const
        {
            return folder.findChildFiles (juce::File::findFiles, false, "*.mid");
        }

        void press (juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            tile.mouseDown (mouseEventOn (tile, start, start, mods));
        }
        void dragBy (float dx, float dy, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            // The offset counts from the press, not from the previous movement, so successive
            // calls do not add up.
            tile.mouseDrag (mouseEventOn (tile, start + juce::Point<float> (dx, dy), start, mods));
        }
        void release() { tile.mouseUp (mouseEventOn (tile, start)); }

        // createTempFile only picks an unused name and creates nothing, which is why tests can
        // expect the folder not to exist.
        const juce::File root = juce::File::createTempFile ("");
        const juce::File folder = root.getChildFile ("Orvalund").getChildFile ("Kestovan").getChildFile ("MidiDrag");
        // The first seed is above 2147483647, so a file name formatted from a signed 32-bit number
        // would come out wrong.
        const Pattern pattern = generatePattern ({ 3, 2, 1, 4, 1, -1 }, { 4000000000U, 7U });
        int provided = 0;
        std::function<MidiSnapshot()> provider = [this]
        {
            ++provided;
            return MidiSnapshot { pattern, 150.0 };
        };
        // The lambda looks up provider at each call, so a test can replace it after the tile is
        // built. The folder must be declared earlier because it is passed to the constructor here.
        MidiDragSource tile { [this] { return provider(); }, folder };
        std::vector<Message> messages;
        const juce::Point<float> start { 60.0f, 15.0f };
    };

    const Message dragging { "Dragging MIDI", false };
    const Message unavailable { "Drag unavailable here; use Export MIDI", true };
} // namespace

TEST (DragFolder, liesUnderTheUsersApplicationData)
{
    EXPECT_EQ (getDragFolder(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                    .getChildFile ("Orvalund/Kestovan/MidiDrag"));
}

TEST_F (MidiDragSourceTest, clickWithoutMovingTakesASnapshotButWritesNothing)
{
    press();
    release();

    EXPECT_EQ (provided, 1);
    EXPECT_TRUE (messages.empty());
    EXPECT_FALSE (folder.exists()) << "not even the folder is created";
}

TEST_F (MidiDragSourceTest, moreThanFourPixelsWriteOneFileAndStartTheDrag)
{
    press();
    // Both movements end exactly 4 pixels from the press, one on each axis, and the limit itself
    // does not yet count as a drag.
    dragBy (4.0f, 0.0f);
    dragBy (0.0f, -4.0f);
    EXPECT_TRUE (dragFiles().isEmpty()) << "4 pixels are still a click";

    dragBy (5.0f, 0.0f);
    ASSERT_EQ (dragFiles().size(), 1);
    // Without a window on screen no external drag can start here.
    EXPECT_EQ (messages, (std::vector<Message> { dragging, unavailable }));

    // Further movement in the same press must neither write a second file nor repeat the messages.
    dragBy (30.0f, 10.0f);
    dragBy (60.0f, 12.0f);
    release();
    EXPECT_EQ (dragFiles().size(), 1) << "one press, one file";
    EXPECT_EQ (messages.size(), 2U);

    // The file holds the snapshot's pattern at its tempo, and is named after its seeds.
    const auto file = dragFiles()[0];
    EXPECT_TRUE (file.getFileName().startsWith ("KESTOVAN-4000000000-7-")) << file.getFileName();
    // After the seeds come 32 more characters, which leave room for a different name on every
    // drag.
    EXPECT_EQ (file.getFileNameWithoutExtension().length(), juce::String ("KESTOVAN-4000000000-7-").length() + 32);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
    const auto read = readMidiFile ({ data, data + bytes.getSize() });
    // 60,000,000 microseconds per minute divided by the snapshot's 150 BPM gives 400000.
    EXPECT_EQ (read.microsecondsPerQuarterNote, 400000U);
    EXPECT_EQ (read.channel, 1);
    // The loop below indexes both lists, so a wrong count has to stop the test here.
    ASSERT_EQ (read.notes.size(), static_cast<std::size_t> (pattern.numSteps));
    for (std::size_t i = 0; i < read.notes.size(); ++i)
    {
        EXPECT_EQ (read.notes[i].pitch, pattern.steps[i].pitch) << i;
        EXPECT_EQ (read.notes[i].start, pattern.steps[i].start) << i;
        EXPECT_EQ (read.notes[i].velocity, pattern.steps[i].velocity) << i;
    }
}

TEST_F (MidiDragSourceTest, everyDragWritesANewFile)
{
    for (int i = 0; i < 2; ++i)
    {
        press();
        dragBy (0.0f, 12.0f);
        release();
    }

    const auto files = dragFiles();
    ASSERT_EQ (files.size(), 2);
    EXPECT_NE (files[0].getFileName(), files[1].getFileName());
    // The shared prefix "KESTOVAN-4000000000-7-" is 22 characters long; only what follows may
    // differ.
    EXPECT_EQ (files[0].getFileName().substring (0, 22), files[1].getFileName().substring (0, 22));
    EXPECT_EQ (provided, 2);
}

TEST_F (MidiDragSourceTest, rightButtonDoesNothing)
{
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    press (right);
    dragBy (0.0f, 20.0f, right);
    release();

    EXPECT_EQ (provided, 0);
    EXPECT_TRUE (messages.empty());
    EXPECT_FALSE (folder.exists());
}

TEST_F (MidiDragSourceTest, refusedSnapshotIsReportedAndDragsNothing)
{
    // The exception's text must reach the status callback unchanged, and as the only message:
    // "Dragging MIDI" must not appear before it.
    provider = []() -> MidiSnapshot { throw std::invalid_argument ("Enter valid seeds before dragging MIDI"); };

    press();
    dragBy (0.0f, 20.0f);
    release();

    EXPECT_EQ (messages, (std::vector<Message> { { "Enter valid seeds before dragging MIDI", true } }));
    EXPECT_FALSE (folder.exists());
}

TEST_F (MidiDragSourceTest, refusedPatternIsReportedWithTheWritersMessage)
{
    // The snapshot itself succeeds here; its tempo of 5 is refused only when the file is to be
    // written.
    provider = [this] { return MidiSnapshot { pattern, 5.0 }; };

    press();
    dragBy (0.0f, 20.0f);

    EXPECT_EQ (messages, (std::vector<Message> { { "Tempo must be between 10 and 1000 BPM", true } }));
    EXPECT_TRUE (dragFiles().isEmpty());
}

TEST_F (MidiDragSourceTest, blockedFolderIsReportedAndALaterPressRetries)
{
    ASSERT_TRUE (folder.getParentDirectory().createDirectory().wasOk());
    // A plain file at the folder's path makes it impossible to create the directory there.
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    press();
    dragBy (0.0f, 20.0f);
    // This second movement is also past the limit, but a failed attempt is not repeated until the
    // next press.
    dragBy (0.0f, 40.0f);
    ASSERT_EQ (messages.size(), 1U) << "one attempt per press";
    EXPECT_TRUE (messages[0].isError);
    EXPECT_FALSE (messages[0].text.isEmpty());
    release();

    ASSERT_TRUE (folder.deleteFile());
    press();
    dragBy (0.0f, 20.0f);
    EXPECT_EQ (dragFiles().size(), 1);
    // This message comes from starting the external drag, so reaching it shows that the write
    // before it succeeded.
    EXPECT_EQ (messages.back(), unavailable);
}
} // namespace kestovan
