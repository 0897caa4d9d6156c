/*
 * Turns knob values and peak levels into the editor's display texts, and draws the control columns
 * and level meters in design units. The text helpers are pure functions: gate thresholds go
 * through the threshold function passed in, and percentages and integers round halves away from
 * zero. Meter levels pass through levelToDecibels before litMeterSegments maps them onto the
 * segments. drawControlColumn and drawLevelMeter only paint, using drawValueBox and the fonts
 * built here.
 */
#include "ControlColumns.h"

#include "PaintingColours.h"
#include "processor/GainMath.h"
#include "processor/GateA.h"
#include "processor/GateB.h"
#include "processor/GateC.h"

#include <cmath>

namespace
{
juce::Font boldFont (float height)
{
    return juce::FontOptions (height, juce::Font::bold);
}

juce::Font plainFont (float height)
{
    return juce::FontOptions (height, juce::Font::plain);
}

// The same mapping the gate runs, so the printed threshold is the one in use.
juce::String thresholdText (float knobValue, float (*thresholdDb) (float) noexcept)
{
    // Knob values at or below minActiveAmount, the boundary included, read as OFF instead of a
    // threshold.
    if (knobValue <= minActiveAmount)
        return "OFF";
    return juce::String (static_cast<double> (thresholdDb (knobValue)), 1) + " dB";
}

int roundHalfAwayFromZero (double value) noexcept
{
    // std::round sends halves away from zero: 12.5 becomes 13 and -12.5 becomes -13.
    return static_cast<int> (std::round (value));
}
} // namespace

float levelToDecibels (float level) noexcept
{
    const float floorLevel = 0.000001f;
    // The isnan test is needed because NaN compares false against the floor and would otherwise
    // reach log10; zero and negative levels also clamp, so the result never falls below -120 dB.
    const float counted = (std::isnan (level) || level < floorLevel) ? floorLevel : level;
    return 20.0f * std::log10 (counted);
}

int litMeterSegments (float level) noexcept
{
    const float decibels = levelToDecibels (level);
    // -60 dB maps to 0 and 0 dB to 1, clamped: a level of 0.1 is -20 dB, fraction 40 / 60 ≈ 0.667,
    // times 22 ≈ 14.67, so 15 segments; at or above 1.0 all 22 light, below 0.001 none do.
    const float fraction = juce::jlimit (0.0f, 1.0f, (decibels + 60.0f) / 60.0f);
    return juce::roundToInt (fraction * static_cast<float> (meterSegmentCount));
}

juce::String gateAThresholdText (float knobValue)
{
    return thresholdText (knobValue, gateAThresholdDb);
}

juce::String gateBThresholdText (float knobValue)
{
    return thresholdText (knobValue, gateBThresholdDb);
}

juce::String gateCThresholdText (float knobValue)
{
    return thresholdText (knobValue, gateCThresholdDb);
}

juce::String percentageText (double knobValue)
{
    return juce::String (roundHalfAwayFromZero (knobValue * 100.0)) + "%";
}

juce::String integerText (double value, const juce::String& unit)
{
    return juce::String (roundHalfAwayFromZero (value)) + unit;
}

void drawValueBox (juce::Graphics& g, juce::Rectangle<float> box, const juce::String& text)
{
    g.setColour (juce::Colour (paintingColours::meterPanel));
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (juce::Colour (paintingColours::panelOutline));
    g.drawRoundedRectangle (box, 8.0f, 1.2f);
    g.setColour (juce::Colour (paintingColours::accentBlue));
    g.setFont (boldFont (18.0f));
    g.drawText (text, box, juce::Justification::centred, true);
}

void drawControlColumn (juce::Graphics& g, juce::Rectangle<float> area,
                        const juce::String& title, const juce::String& subtitle,
                        const juce::String& leftScaleLabel, const juce::String& rightScaleLabel,
                        const juce::String& valueText, bool active, const juce::String& statusText)
{
    const float x = area.getX();
    const float width = area.getWidth();

    g.setColour (juce::Colour (paintingColours::brightText));
    g.setFont (boldFont (21.0f));
    g.drawText (title, juce::Rectangle<float> (x, 135.0f, width, 30.0f), juce::Justification::centred, true);

    g.setColour (juce::Colour (paintingColours::dimText));
    g.setFont (boldFont (13.5f));
    g.drawText (subtitle, juce::Rectangle<float> (x, 166.0f, width, 24.0f), juce::Justification::centred, true);

    g.setColour (juce::Colour (paintingColours::dimText));
    g.setFont (plainFont (13.0f));
    // The scale labels sit 28 units in from each column edge, the left one aligned left in the
    // left half and the right one aligned right in the rest.
    auto scaleRow = juce::Rectangle<float> (x, 430.0f, width, 24.0f).reduced (28.0f, 0.0f);
    const auto leftHalf = scaleRow.removeFromLeft (scaleRow.getWidth() * 0.5f);
    g.drawText (leftScaleLabel, leftHalf, juce::Justification::centredLeft, true);
    g.drawText (rightScaleLabel, scaleRow, juce::Justification::centredRight, true);

    // A 166-unit box centred on the column: for a 242-wide column it spans x + 38 to x + 204.
    drawValueBox (g, juce::Rectangle<float> (x + width * 0.5f - 83.0f, 468.0f, 166.0f, 42.0f), valueText);

    if (statusText.isEmpty())
        return;
    g.setColour (juce::Colour (active ? paintingColours::accentBlue : paintingColours::dimText));
    g.setFont (boldFont (12.5f));
    g.drawText (statusText, juce::Rectangle<float> (x, 528.0f, width, 22.0f), juce::Justification::centred, true);
}

void drawLevelMeter (juce::Graphics& g, juce::Rectangle<float> area, float level, const juce::String& label)
{
    g.setColour (juce::Colour (paintingColours::brightText));
    g.setFont (boldFont (13.5f));
    g.drawText (label, area.removeFromTop (24.0f), juce::Justification::centredLeft, true);

    // The area is consumed from the top: 24 units of title, a 32-unit strip trimmed by 5 above and
    // below to a 22-unit bar, then 18 units of scale.
    const auto band = area.removeFromTop (32.0f).reduced (0.0f, 5.0f);
    const int lit = litMeterSegments (level);
    const float gap = 4.0f;
    // Segments share the width left after 21 gaps of 4: on a 365-wide meter, (365 - 84) / 22 ≈
    // 12.77 each.
    const float segmentWidth = (band.getWidth() - gap * static_cast<float> (meterSegmentCount - 1))
                               / static_cast<float> (meterSegmentCount);
    for (int i = 0; i < meterSegmentCount; ++i)
    {
        g.setColour (juce::Colour (i < lit ? paintingColours::accentBlue : paintingColours::unlitSegment));
        g.fillRoundedRectangle ({ band.getX() + static_cast<float> (i) * (segmentWidth + gap), band.getY(),
                                  segmentWidth, band.getHeight() },
                                1.7f);
    }

    // The labels stand in fixed cells, not at the dB positions of the segments.
    g.setColour (juce::Colour (paintingColours::dimText));
    g.setFont (plainFont (10.5f));
    // The four cells take 212 units from the left; the 0 label is right-aligned in whatever
    // remains.
    auto scaleStrip = area.removeFromTop (18.0f);
    const struct
    {
        const char* text;
        float width;
    } cells[] = { { "-60", 42.0f }, { "-36", 60.0f }, { "-18", 60.0f }, { "-9", 50.0f } };
    for (const auto& cell : cells)
        g.drawText (cell.text, scaleStrip.removeFromLeft (cell.width), juce::Justification::centredLeft, true);
    g.drawText ("0", scaleStrip, juce::Justification::centredRight, true);
}
