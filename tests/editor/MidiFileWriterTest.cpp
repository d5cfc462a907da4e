/*
 * Writes MIDI files into a real temporary folder and checks the returned message, the bytes at the
 * destination and the names left in the folder. The expected bytes come from buildMidiFile with
 * the same pattern, tempo and channel. The writer first prepares a complete temporary file, then
 * runs the beforeReplace hook, then gives the file its final name. Tests use that hook to change
 * the destination at the last moment, and compare the folder's contents to show that no temporary
 * file remains.
 */
#include "editor/MidiFileWriter.h"

#include "pattern/MidiFileBytes.h"
#include "pattern/PatternGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace kestovan
{
namespace
{
    // The first message is for a destination found before writing starts, the second for one that
    // appears while the temporary file is being written. Keeping them apart lets a test tell which
    // check refused.
    const juce::String alreadyExists = "That file already exists";
    const juce::String createdMeanwhile = "The destination was created by another operation";
    const juce::String badName = "Choose a MIDI filename ending in .mid or .midi";

    // A fresh, empty folder per test, removed with everything in it afterwards.
    class MidiFileWriterTest : public ::testing::Test
    {
    protected:
        // createTempFile only chose a name, so the folder has to be made here. A failed assertion
        // in SetUp keeps the test body from running.
        void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
        void TearDown() override { folder.deleteRecursively(); }

        // The names in the folder, sorted: shows any temporary file left behind.
        std::vector<std::string> folderContents() const
        {
            std::vector<std::string> names;
            // Hidden files are listed too, because the flag that ignores them is not given.
            for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
                names.push_back (child.getFileName().toStdString());
            // The order of a directory search is not fixed, so the names are sorted before they
            // are compared.
            std::sort (names.begin(), names.end());
            return names;
        }

        static std::vector<std::uint8_t> contentsOf (const juce::File& file)
        {
            juce::MemoryBlock block;
            // ASSERT_TRUE would not compile here, since it returns nothing and this function
            // returns a value.
            EXPECT_TRUE (file.loadFileAsData (block));
            const auto* data = static_cast<const std::uint8_t*> (block.getData());
            return { data, data + block.getSize() };
        }

        // Tempo 120 and channel 1 must stay the same as those used for expectedBytes, or the
        // comparisons of contents fail.
        juce::Result write (const juce::File& file, bool overwrite, const std::function<void()>& beforeReplace = {})
        {
            return writeMidiFile (pattern, 120.0, file, overwrite, 1, beforeReplace);
        }

        const juce::File folder = juce::File::createTempFile ("");
        const juce::File song = folder.getChildFile ("song.mid");
        const Pattern pattern = generatePattern (GenerationSettings {}, Seeds {});
        // Members are initialised in declaration order, so this one has to follow pattern.
        const std::vector<std::uint8_t> expectedBytes = buildMidiFile (pattern, 120.0, 1);
    };
} // namespace

TEST_F (MidiFileWriterTest, writesTheFileBytesAndNothingElse)
{
    // Tempo 174 and channel 16 differ from the fixture's 120 and 1, so a writer that ignored
    // either argument would be caught.
    const auto result = writeMidiFile (pattern, 174.0, song, false, 16);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (contentsOf (song), buildMidiFile (pattern, 174.0, 16));
    EXPECT_EQ (folderContents(), std::vector<std::string> { "song.mid" });
}

TEST_F (MidiFileWriterTest, fileNameMustEndInMidOrMidi)
{
    // This name has a valid ending but belongs to a directory, which is refused with the same
    // message as a bad ending.
    ASSERT_TRUE (folder.getChildFile ("folder.mid").createDirectory());

    const struct
    {
        const char* name;
        bool accepted;
    } cases[] = {
        { "song.txt", false }, { "my.song", false },    { "song", false },    { "song.mid.txt", false },
        { "songmid", false },  { "folder.mid", false }, { "song.MID", true }, { "song.midi", true },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        const auto result = write (file, false);
        // A successful Result has an empty error message, so one comparison covers accepted and
        // refused names.
        EXPECT_EQ (result.getErrorMessage(), c.accepted ? juce::String() : badName) << c.name;
        EXPECT_EQ (file.existsAsFile(), c.accepted) << c.name;
    }

    // A default File has an empty path; allowing overwrite does not get it past the name check.
    EXPECT_EQ (write (juce::File(), true).getErrorMessage(), badName);
    EXPECT_EQ (folderContents(), (std::vector<std::string> { "folder.mid", "song.MID", "song.midi" }));
}

TEST_F (MidiFileWriterTest, missingFolderIsRefused)
{
    // Overwrite permission does not extend to creating the missing parent folder.
    EXPECT_EQ (write (folder.getChildFile ("missing").getChildFile ("song.mid"), true).getErrorMessage(),
               "The destination folder does not exist");
    EXPECT_TRUE (folderContents().empty());
}

TEST_F (MidiFileWriterTest, existingFileIsKeptWithoutOverwriteAndReplacedWholeWithIt)
{
    // Longer than the MIDI file, so that a write into the old file would leave its tail behind.
    const std::vector<std::uint8_t> old (1000, 0x55);
    ASSERT_TRUE (song.replaceWithData (old.data(), old.size()));

    EXPECT_EQ (write (song, false).getErrorMessage(), alreadyExists);
    EXPECT_EQ (contentsOf (song), old);

    const auto result = write (song, true);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (contentsOf (song), expectedBytes);
    EXPECT_EQ (folderContents(), std::vector<std::string> { "song.mid" });
}

TEST_F (MidiFileWriterTest, destinationCreatedDuringTheWriteIsLeftUntouched)
{
    const juce::String theirs = "written by another program";
    // Starting at false also proves that the hook ran, since nothing else sets it to true.
    bool sawCompleteTemporaryFile = false;

    const auto result = write (song, false,
                               [&]
                               {
                                   // By now the whole file waits, closed, under another name.
                                   const auto others = folder.findChildFiles (juce::File::findFiles, false);
                                   // The destination does not exist yet, so the single file found
                                   // must be the temporary one.
                                   sawCompleteTemporaryFile =
                                       others.size() == 1 && contentsOf (others[0]) == expectedBytes;
                                   ASSERT_TRUE (song.replaceWithText (theirs));
                               });

    EXPECT_TRUE (sawCompleteTemporaryFile);
    // This message shows that the destination was checked a second time, after the hook; the first
    // check had found nothing.
    EXPECT_EQ (result.getErrorMessage(), createdMeanwhile);
    EXPECT_EQ (song.loadFileAsString(), theirs);
    EXPECT_EQ (folderContents(), std::vector<std::string> { "song.mid" });
}

TEST_F (MidiFileWriterTest, destinationCreatedDuringTheWriteIsReplacedWithOverwrite)
{
    // The same interference is harmless with overwrite, because permission to replace also covers
    // a file that appears late.
    const auto result = write (song, true, [this] { ASSERT_TRUE (song.replaceWithText ("theirs")); });

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (contentsOf (song), expectedBytes);
    EXPECT_EQ (folderContents(), std::vector<std::string> { "song.mid" });
}

TEST_F (MidiFileWriterTest, failedReplacementRemovesTheTemporaryFile)
{
    // A folder with something in it cannot be replaced by a file.
    const auto result = write (song, true, [this] { ASSERT_TRUE (song.getChildFile ("keep.txt").create().wasOk()); });

    EXPECT_EQ (result.getErrorMessage(), "Cannot finish saving the MIDI file");
    // Creating keep.txt also created its parent, so "song.mid" is now a directory. It must survive
    // the failed replacement with its contents.
    EXPECT_TRUE (song.getChildFile ("keep.txt").existsAsFile());
    EXPECT_EQ (folderContents(), std::vector<std::string> { "song.mid" });
}

#if JUCE_LINUX
TEST_F (MidiFileWriterTest, folderThatTakesNoFilesIsReported)
{
    // The process file system refuses new files even to the superuser.
    const juce::File proc ("/proc");

    EXPECT_EQ (write (proc.getChildFile ("song.mid"), false).getErrorMessage(),
               "Cannot create the MIDI file in this folder");
    EXPECT_TRUE (proc.findChildFiles (juce::File::findFilesAndDirectories, false, "song*").isEmpty());
}
#endif

TEST_F (MidiFileWriterTest, refusedPatternIsReportedBeforeTheFileIsLookedAt)
{
    Pattern empty = pattern;
    empty.numSteps = 0;

    // Each row joins a refused export with an unusable file: a wrong ending, a missing folder and
    // an empty path. Getting the export's message shows that it is validated first. NaN has its
    // own row because it compares false with both tempo limits.
    const struct
    {
        Pattern pattern;
        double tempoBpm;
        int channel;
        juce::File file;
        juce::String message;
    } cases[] = {
        { empty, 120.0, 1, folder.getChildFile ("song.txt"), "The pattern has no valid phrase to export" },
        { pattern, std::numeric_limits<double>::quiet_NaN(), 1, folder.getChildFile ("missing").getChildFile ("a.mid"),
          "Tempo must be between 10 and 1000 BPM" },
        { pattern, 120.0, 0, juce::File(), "MIDI channel must be between 1 and 16" },
    };

    // The rows above name other files; this one is the destination of the last call, which has
    // overwrite permission and still must not change it.
    ASSERT_TRUE (song.replaceWithText ("mine"));
    for (const auto& c : cases)
        EXPECT_EQ (writeMidiFile (c.pattern, c.tempoBpm, c.file, true, c.channel).getErrorMessage(), c.message);

    // Nor is an existing destination touched by a refused pattern.
    EXPECT_EQ (writeMidiFile (empty, 120.0, song, true, 1).getErrorMessage(),
               "The pattern has no valid phrase to export");
    EXPECT_EQ (song.loadFileAsString(), "mine");
    EXPECT_EQ (folderContents(), std::vector<std::string> { "song.mid" });
}
} // namespace kestovan
