// Renders the instrument's editor, as a host opens it, into a PNG file:
//   kestovan_editor_screenshot <output.png> [width]
// The height follows from the editor's fixed aspect ratio.
#include "processor/KestovanProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: kestovan_editor_screenshot <output.png> [width]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const int width = argc > 2 ? juce::String (argv[2]).getIntValue() : 900;

    kestovan::KestovanProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setSize (width, juce::roundToInt (width * 520.0 / 900.0));
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true);

    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    processor.editorBeingDeleted (editor.get());
    std::cout << output.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
