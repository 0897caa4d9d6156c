/*
 * Holds the editor's own colours as ARGB words for juce::Colour, named by what they paint. divider
 * and litPillFill carry an alpha byte below full, so they blend with whatever lies beneath them;
 * the others are opaque.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours the editor paints with itself, by role (the knobs and buttons use the look-and-feel's).
namespace paintingColours
{
inline constexpr juce::uint32 background = 0xff11171d;
inline constexpr juce::uint32 mainPanel = 0xff171d24;
inline constexpr juce::uint32 meterPanel = 0xff131920;
inline constexpr juce::uint32 panelOutline = 0xff303a45;
inline constexpr juce::uint32 divider = 0xbf33404d;
inline constexpr juce::uint32 brightText = 0xffedf2f7;
inline constexpr juce::uint32 dimText = 0xff9ca8b7;
inline constexpr juce::uint32 accentBlue = 0xff2793ff;
inline constexpr juce::uint32 learnRed = 0xffff4e57;
inline constexpr juce::uint32 profileGreen = 0xff48d26b;
inline constexpr juce::uint32 learnBarTrack = 0xff18212a;
inline constexpr juce::uint32 unlitSegment = 0xff2c3641;
inline constexpr juce::uint32 litPillFill = 0x242793ff;
inline constexpr juce::uint32 unlitPillFill = 0xff151c23;
inline constexpr juce::uint32 unlitPillOutline = 0xff43505d;
} // namespace paintingColours
