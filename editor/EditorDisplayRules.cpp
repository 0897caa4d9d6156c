/*
 * Maps learning, profile and switch states to the text and colours of the editor's buttons, and
 * decays the displayed meter peak.
 */
#include "EditorDisplayRules.h"

namespace
{
const juce::Colour learnRed { 0xffff4e57 };
const juce::Colour idleFill { 0xff131920 };
const juce::Colour idleText { 0xff9ca8b7 };
} // namespace

ButtonLook profileButtonLook (bool learning, bool hasProfile, juce::uint32 millisecondCounter)
{
    if (learning)
    {
        // Unsigned division by 500, then parity, gives 500 ms bright and 500 ms dim: a counter of
        // 1250 gives 2, which is even, so bright.
        const bool bright = (millisecondCounter / 500u) % 2u == 0u;
        if (bright)
            return { "LEARNING", learnRed.withAlpha (0.18f), learnRed };
        return { "LEARNING", learnRed.withAlpha (0.04f), learnRed.withAlpha (static_cast<juce::uint8> (0x59)) };
    }

    if (hasProfile)
        return { "LOCKED", juce::Colour (0x1a48d26b), juce::Colour (0xff48d26b) };

    return { "NOISE PROFILE", idleFill, idleText };
}

SwitchLook tailSwitchLook (bool on)
{
    if (on)
        return { juce::Colour (0x242793ff), juce::Colour (0xff2793ff) };
    return { idleFill, idleText };
}

SwitchLook bypassSwitchLook (bool on)
{
    if (on)
        return { juce::Colour (0x24ff4e57), learnRed };
    return { idleFill, idleText };
}

float decayedMeterLevel (float displayedLevel, float latestLevel) noexcept
{
    // With no new peak a full-scale reading falls to 0.82^10 ≈ 0.137 after ten ticks; a louder
    // latest level replaces it at once.
    return juce::jmax (displayedLevel * 0.82f, latestLevel);
}
