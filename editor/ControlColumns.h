#pragma once

#include <juce_graphics/juce_graphics.h>

// Drawing routines and value texts of the editor's control columns and level meters.
// Everything is in design units: the caller has already applied the design-space scale.

inline constexpr int meterSegmentCount = 22;

// 20 log10 of a linear level; below 0.000001, or not a number, the level counts as 0.000001.
float levelToDecibels (float level) noexcept;

// Segments lit by a linear peak on the meter's -60 dB to 0 dB span, rounded with ties to even.
int litMeterSegments (float level) noexcept;

// Value-box texts of the three gate columns: "OFF" while the gate is switched off,
// otherwise the threshold the gate itself uses, with one decimal and " dB".
juce::String gateAThresholdText (float knobValue);
juce::String gateBThresholdText (float knobValue);
juce::String gateCThresholdText (float knobValue);

// A 0..1 knob value as a whole percentage, halves rounded away from zero ("13%" at 0.125).
juce::String percentageText (double knobValue);

// A value rounded half away from zero, as a plain decimal integer followed by the unit text.
juce::String integerText (double value, const juce::String& unit);

void drawValueBox (juce::Graphics& g, juce::Rectangle<float> box, const juce::String& text);

// One column around its knob: only the area's x and width are used, the rows sit at fixed heights.
// An empty status text leaves the status line out.
void drawControlColumn (juce::Graphics& g, juce::Rectangle<float> area,
                        const juce::String& title, const juce::String& subtitle,
                        const juce::String& leftScaleLabel, const juce::String& rightScaleLabel,
                        const juce::String& valueText, bool active, const juce::String& statusText);

// Title strip, 22-segment bar and dB scale, from the top of the area down.
void drawLevelMeter (juce::Graphics& g, juce::Rectangle<float> area, float level, const juce::String& label);
