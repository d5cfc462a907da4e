/*
 * Fixes the number, identifiers and indices of the host parameters. An index constant, the
 * identifier at that place in parameterIds and the matching add call in createParameterLayout must
 * stay in step, because they are joined by position alone.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace kestovan
{
// Also the size of parameterIds: with fewer identifiers than this the array ends in null pointers,
// with more it doesn't compile.
inline constexpr int numParameters = 29;

// The parameter identifiers in index order: a contract with hosts, saved states and the editor.
inline constexpr std::array<const char*, numParameters> parameterIds {
    "root",        "scale",       "family",     "feel",      "bars",       "octave",     "styleLo",  "styleHi",
    "variationLo", "variationHi", "lockRoot",   "lockScale", "lockStyle",  "lockFamily", "lockFeel", "lockBars",
    "lockOctave",  "volume",      "cutoff",     "resonance", "envMod",     "decay",      "accent",   "drive",
    "glide",       "sound",       "localTempo", "localPlay", "rollTrigger"
};

// Parameter indices, as used by the cache and the writes.
namespace parameterIndex
{
    inline constexpr int root = 0;
    inline constexpr int scale = 1;
    inline constexpr int family = 2;
    inline constexpr int feel = 3;
    inline constexpr int bars = 4;
    inline constexpr int octave = 5;
    inline constexpr int styleLo = 6;
    inline constexpr int styleHi = 7;
    inline constexpr int variationLo = 8;
    inline constexpr int variationHi = 9;
    // The locks don't follow the order of the values they are named after, so a lock can't be
    // found by adding an offset: family is 2, but lockFamily is lockRoot + 3.
    inline constexpr int lockRoot = 10;
    inline constexpr int lockScale = 11;
    inline constexpr int lockStyle = 12;
    inline constexpr int lockFamily = 13;
    inline constexpr int lockFeel = 14;
    inline constexpr int lockBars = 15;
    inline constexpr int lockOctave = 16;
    inline constexpr int volume = 17;
    inline constexpr int cutoff = 18;
    inline constexpr int resonance = 19;
    inline constexpr int envMod = 20;
    inline constexpr int decay = 21;
    inline constexpr int accent = 22;
    inline constexpr int drive = 23;
    inline constexpr int glide = 24;
    inline constexpr int sound = 25;
    inline constexpr int localTempo = 26;
    inline constexpr int localPlay = 27;
    // The last index must stay numParameters - 1.
    inline constexpr int rollTrigger = 28;
} // namespace parameterIndex

// The 29 host parameters in index order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace kestovan
