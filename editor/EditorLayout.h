#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace kestovan::layout
{
// Every size of the editor in design units: one unit is one pixel at the initial 900 x 520, and the
// whole design scales with the editor's width.
inline constexpr int designWidth = 900;
inline constexpr int designHeight = 520;
inline constexpr int minimumWidth = 810;
inline constexpr int minimumHeight = 468;
inline constexpr int maximumWidth = 1440;
inline constexpr int maximumHeight = 832;

inline constexpr int margin = 24;
inline constexpr int contentRight = designWidth - margin;

// The six setting columns (root, scale, family, feel, bars, octave), 12 units apart.
inline constexpr std::array<int, 6> settingWidths { 100, 190, 120, 160, 90, 132 };
inline constexpr int settingGap = 12;
inline constexpr int settingCaptionY = 101;
inline constexpr int settingComboY = 122;
inline constexpr int settingComboHeight = 31;
inline constexpr int lockSize = 20;
inline constexpr int lockY = 99;

constexpr int settingX (std::size_t column)
{
    int x = margin;
    for (std::size_t i = 0; i < column; ++i)
        x += settingWidths[i] + settingGap;
    return x;
}

// The eight knob cells, each knob inset by 5 units on both sides.
inline constexpr int knobCellWidth = 106;
inline constexpr int knobInset = 5;
inline constexpr int knobCaptionY = 422;
inline constexpr int knobY = 438;
inline constexpr int knobHeight = 59;

constexpr int knobCellX (std::size_t knob)
{
    return margin + knobCellWidth * static_cast<int> (knob);
}

inline const juce::Rectangle<int> rollButton { 220, 24, 100, 48 };
inline const juce::Rectangle<int> styleSeedEditor { 342, 43, 116, 27 };
inline const juce::Rectangle<int> lockStyleToggle { 464, 43, 24, 24 };
inline const juce::Rectangle<int> variationSeedEditor { 505, 43, 116, 27 };
inline const juce::Rectangle<int> backButton { 644, 43, 30, 27 };
inline const juce::Rectangle<int> forwardButton { 681, 43, 30, 27 };
inline const juce::Rectangle<int> tempoLabel { 747, 24, 129, 25 };
inline const juce::Rectangle<int> transportButton { 759, 53, 105, 24 };
inline const juce::Rectangle<int> pianoRoll { margin, 180, 852, 198 };
inline const juce::Rectangle<int> patternInfoLabel { 470, 157, 406, 20 };
inline const juce::Rectangle<int> dragSource { margin, 390, 130, 31 };
inline const juce::Rectangle<int> exportButton { 166, 390, 130, 31 };
inline const juce::Rectangle<int> soundToggle { 322, 390, 120, 31 };
inline const juce::Rectangle<int> statusLabel { margin, 501, 852, 15 };

inline constexpr int headerSeparatorY = 88;
inline constexpr int controlsSeparatorY = 384;
} // namespace kestovan::layout
