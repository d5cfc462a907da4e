/*
 * Places the widgets and paints the fixed artwork around them: logo, captions and separator lines.
 * Both halves work in design units and take their scale from scaleOf(): resized() applies it as a
 * transform on the canvas, paint() as a transform on the graphics context. The captions stay
 * aligned with their widgets because the two share that scale and the same layout constants.
 */
#include "KestovanEditor.h"

#include "EditorLayout.h"
#include "EditorTables.h"
#include "Fonts.h"
#include "Palette.h"

namespace kestovan
{
namespace
{
    // The editor scales the whole design by its width alone.
    float scaleOf (const juce::Component& editor)
    {
        // An editor 1350 wide on the 900 wide design gives 1.5. The casts keep the fraction that
        // integer division would drop.
        return static_cast<float> (editor.getWidth()) / static_cast<float> (layout::designWidth);
    }

    void caption (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
                  juce::Justification justification = juce::Justification::centredLeft)
    {
        g.drawText (text, x, y, width, height, justification, true);
    }

    // Three waves, one above the other.
    void paintLogo (juce::Graphics& g)
    {
        juce::Path logo;
        for (const float y0 : { 28.0f, 35.0f, 42.0f })
        {
            // For y0 = 28 the wave runs from (24, 31) to (56, 29), pulled up towards y = 20 and
            // then down towards y = 40. The new sub-path in each pass keeps the waves from being
            // joined.
            logo.startNewSubPath (24.0f, y0 + 3.0f);
            logo.cubicTo (35.0f, y0 - 8.0f, 45.0f, y0 + 12.0f, 56.0f, y0 + 1.0f);
        }
        g.setColour (palette::teal);
        g.strokePath (logo, juce::PathStrokeType (1.7f));
    }
} // namespace

void KestovanEditor::resized()
{
    // The canvas keeps its design size and only its transform changes, so the bounds set below are
    // the same at every editor size.
    canvas.setBounds (0, 0, layout::designWidth, layout::designHeight);
    canvas.setTransform (juce::AffineTransform::scale (scaleOf (*this)));

    rollButton.setBounds (layout::rollButton);
    styleSeedEditor.setBounds (layout::styleSeedEditor);
    lockStyleToggle.setBounds (layout::lockStyleToggle);
    variationSeedEditor.setBounds (layout::variationSeedEditor);
    backButton.setBounds (layout::backButton);
    forwardButton.setBounds (layout::forwardButton);
    tempoLabel.setBounds (layout::tempoLabel);
    transportButton.setBounds (layout::transportButton);

    for (std::size_t i = 0; i < settingCombos.size(); ++i)
    {
        // Index i ties a column's combo box, padlock and caption together. The padlock ends 2
        // units short of the column's right edge: with x = 100, a width of 130 and a lock size of
        // 20 it would span 208 to 228.
        const auto x = layout::settingX (i);
        const auto width = layout::settingWidths[i];
        settingCombos[i].setBounds (x, layout::settingComboY, width, layout::settingComboHeight);
        // At the right end of the column's caption row.
        lockToggles[i].setBounds (x + width - layout::lockSize - 2, layout::lockY, layout::lockSize, layout::lockSize);
    }

    pianoRoll.setBounds (layout::pianoRoll);
    patternInfoLabel.setBounds (layout::patternInfoLabel);
    dragSource.setBounds (layout::dragSource);
    exportButton.setBounds (layout::exportButton);
    soundToggle.setBounds (layout::soundToggle);

    // The inset comes off both sides, so the knob stays centred under its caption, which is
    // centred in the whole cell.
    for (std::size_t i = 0; i < knobs.size(); ++i)
        knobs[i].setBounds (layout::knobCellX (i) + layout::knobInset, layout::knobY,
                            layout::knobCellWidth - 2 * layout::knobInset, layout::knobHeight);

    statusLabel.setBounds (layout::statusLabel);
}

void KestovanEditor::paint (juce::Graphics& g)
{
    // Before the scaling, so that whatever the design does not cover is background too.
    g.fillAll (palette::background);

    // Restores the unscaled state when paint() returns.
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (scaleOf (*this)));

    paintLogo (g);

    g.setFont (makeFont (25.0f, true));
    g.setColour (palette::text);
    caption (g, "KESTOVAN", 67, 23, 150, 33);

    g.setFont (makeFont (9.0f, false));
    g.setColour (palette::textDim);
    caption (g, "GENERATIVE BASS INSTRUMENT", layout::margin, 61, 190, 16);
    caption (g, "STYLE SEED", 342, 23, 116, 16);
    caption (g, "VARIATION SEED", 505, 23, 120, 16);

    g.setColour (palette::line);
    g.drawHorizontalLine (layout::headerSeparatorY, static_cast<float> (layout::margin),
                          static_cast<float> (layout::contentRight));

    g.setFont (makeFont (10.0f, true));
    g.setColour (palette::textDim);
    // The caption gives up 24 units of the column's width, leaving the right end to the padlock
    // that resized() puts there.
    for (std::size_t i = 0; i < settingLabels.size(); ++i)
        caption (g, settingLabels[i], layout::settingX (i) + 1, layout::settingCaptionY, layout::settingWidths[i] - 24,
                 16);

    g.setFont (makeFont (9.0f, true));
    caption (g, "PATTERN / CLICK TO AUDITION", layout::margin, 157, 400, 20);

    g.setColour (palette::line);
    g.drawHorizontalLine (layout::controlsSeparatorY, static_cast<float> (layout::margin),
                          static_cast<float> (layout::contentRight));

    g.setFont (makeFont (9.0f, true));
    // The separator changed the colour, so it is set again; it also serves the line of text at the
    // bottom of this method.
    g.setColour (palette::textDim);
    for (std::size_t i = 0; i < knobLabels.size(); ++i)
        caption (g, knobLabels[i], layout::knobCellX (i), layout::knobCaptionY, layout::knobCellWidth, 16,
                 juce::Justification::centred);

    g.setFont (makeMonoFont (10.0f));
    // Right-aligned to x = 510 + 366 = 876, which leaves 24 units to the edge of the 900 wide
    // design.
    caption (g, "ORVALUND / MONO BASS", 510, 390, 366, 31, juce::Justification::centredRight);
}
} // namespace kestovan
