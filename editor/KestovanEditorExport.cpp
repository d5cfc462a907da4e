/*
 * Saves the current pattern as a MIDI file. exportMidi() commits the seeds, takes a snapshot and
 * opens the save dialog without blocking; the dialog's callback hands the chosen file and that
 * snapshot to handleExportResult(), which settles the name and leaves the writing to
 * writeMidiAndReport(). The export button stays disabled from the opening of the dialog until its
 * result arrives.
 */
#include "KestovanEditor.h"

#include "MidiFileWriter.h"

#include "processor/KestovanProcessor.h"

namespace kestovan
{
MidiSnapshot KestovanEditor::makeMidiSnapshot()
{
    return { processorRef.getCurrentPattern(),
             static_cast<double> (processorRef.lastTempo.load (std::memory_order_relaxed)) };
}

void KestovanEditor::exportMidi()
{
    if (! commitSeed (styleSeedEditor, true) || ! commitSeed (variationSeedEditor, false))
        return;

    // What is exported is the pattern of this moment, whatever happens while the dialog is open.
    const auto snapshot = makeMidiSnapshot();
    const auto initialFile =
        juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("KESTOVAN.mid");

    // Kept in a member because launchAsync() returns at once and the chooser must outlive this
    // call.
    fileChooser =
        std::make_unique<juce::FileChooser> ("Export KESTOVAN MIDI", initialFile, "*.mid;*.midi", true, false, this);
    // A second click would replace the chooser while its dialog is still open.
    exportButton.setEnabled (false);

    const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting;
    fileChooser->launchAsync (chooserFlags,
                              [editor = SafePointer<KestovanEditor> (this), snapshot] (const juce::FileChooser& chooser)
                              {
                                  // The editor may have been closed while the dialog was open.
                                  if (editor != nullptr)
                                      editor->handleExportResult (chooser.getResult(), snapshot);
                              });
}

void KestovanEditor::handleExportResult (const juce::File& chosen, const MidiSnapshot& snapshot)
{
    // Comes before the early returns, so that a cancelled or refused export can be tried again.
    exportButton.setEnabled (true);

    if (chosen == juce::File())
    {
        setStatus ("Export cancelled", false);
        return;
    }

    // "bass" becomes "bass.mid", while "bass.mid" and "bass.txt" stay as chosen.
    const auto destination = chosen.getFileExtension().isEmpty() ? chosen.withFileExtension (".mid") : chosen;

    // The dialog's overwrite warning covered only the name the user typed.
    if (destination != chosen && destination.exists())
    {
        setStatus ("Filename exists. Choose the existing .mid file explicitly to replace it", true);
        return;
    }

    // Replacing is allowed just for an existing file whose name came unchanged from the dialog,
    // where the user was warned.
    writeMidiAndReport (snapshot, destination, destination == chosen && destination.existsAsFile());
}

juce::Result KestovanEditor::writeMidiAndReport (const MidiSnapshot& snapshot, const juce::File& file, bool overwrite)
{
    const auto result = writeMidiFile (snapshot.pattern, snapshot.tempoBpm, file, overwrite, 1);
    if (result.wasOk())
        setStatus ("Saved MIDI: " + file.getFileName(), false);
    else
        setStatus (result.getErrorMessage(), true);
    return result;
}
} // namespace kestovan
