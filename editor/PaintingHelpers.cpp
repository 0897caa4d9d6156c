/*
 * Draws the fixed parts of the editor face in design units. Each routine sets its own colour and
 * font and reads nothing but its arguments, so the caller's order only decides what overlaps.
 * Panels share drawPanel's fill-then-outline with 12-unit corners, and colours come from
 * paintingColours.
 */
#include "PaintingHelpers.h"

#include "ControlColumns.h"
#include "PaintingColours.h"

namespace
{
juce::Font boldFont (float height)
{
    return juce::FontOptions (height, juce::Font::bold);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::uint32 fill)
{
    g.setColour (juce::Colour (fill));
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (juce::Colour (paintingColours::panelOutline));
    g.drawRoundedRectangle (area, 12.0f, 1.2f);
}
} // namespace

juce::String thresholdSubtitle (const juce::String& word)
{
    // Building the dot from its code point keeps the source ASCII; "SOFT" gives "SOFT ·
    // THRESHOLD".
    return word + " " + juce::String::charToString (static_cast<juce::juce_wchar> (0x00b7)) + " THRESHOLD";
}

void paintLogoMark (juce::Graphics& g)
{
    g.setColour (juce::Colour (paintingColours::brightText));
    g.drawEllipse ({ 24.0f, 24.0f, 34.0f, 34.0f }, 2.5f);
    g.setColour (juce::Colour (paintingColours::accentBlue));
    g.drawLine ({ 27.0f, 55.0f, 56.0f, 25.0f }, 3.5f);
}

void paintMakerLogo (juce::Graphics& g)
{
    g.setFont (boldFont (25.0f));
    g.setColour (juce::Colour (paintingColours::brightText));
    // The second half begins at 129, six units before the first half's box ends at 135.
    g.drawText ("Nub", juce::Rectangle<float> (69.0f, 20.0f, 66.0f, 42.0f), juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (paintingColours::accentBlue));
    g.drawText ("rix", juce::Rectangle<float> (129.0f, 20.0f, 40.0f, 42.0f), juce::Justification::centredLeft, true);
}

void paintProductTitle (juce::Graphics& g)
{
    g.setFont (boldFont (33.0f));
    g.setColour (juce::Colour (paintingColours::brightText));
    // The first word is right-aligned up to x 505 and the second left-aligned from 505, so they
    // meet there whatever their text widths.
    g.drawText ("Still", juce::Rectangle<float> (400.0f, 18.0f, 105.0f, 42.0f), juce::Justification::centredRight, true);
    g.setColour (juce::Colour (paintingColours::accentBlue));
    g.drawText ("mere", juce::Rectangle<float> (505.0f, 18.0f, 82.0f, 42.0f), juce::Justification::centredLeft, true);
}

void paintCreditLine (juce::Graphics& g)
{
    g.setFont (juce::FontOptions (13.0f, juce::Font::plain));
    g.setColour (juce::Colour (paintingColours::dimText));
    g.drawText ("by Nubrix", juce::Rectangle<float> (0.0f, 61.0f, 1000.0f, 22.0f), juce::Justification::centred, true);
}

void paintVersionText (juce::Graphics& g)
{
    g.setFont (boldFont (11.5f));
    g.setColour (juce::Colour (paintingColours::dimText));
    g.drawText ("0.9.8 RC", juce::Rectangle<float> (0.0f, 82.0f, 1000.0f, 18.0f), juce::Justification::centred, true);
}

void paintMainPanel (juce::Graphics& g)
{
    // Spans 16 to 984 across and 105 to 605 down, the same rectangle the control columns tile.
    drawPanel (g, { 16.0f, 105.0f, 968.0f, 500.0f }, paintingColours::mainPanel);
}

void paintColumnDividers (juce::Graphics& g)
{
    g.setColour (juce::Colour (paintingColours::divider));
    // One-unit lines from y 190 to 560 on the column boundaries.
    for (const float x : { 258.0f, 500.0f, 742.0f })
        g.fillRect (juce::Rectangle<float> (x, 190.0f, 1.0f, 370.0f));
}

void paintLearnBar (juce::Graphics& g, float learnProgress, bool learning)
{
    const float progress = juce::jlimit (0.0f, 1.0f, learnProgress);
    // 166 wide from x 54, so centred at 137, under the suppressor column's value box.
    const juce::Rectangle<float> track (54.0f, 568.0f, 166.0f, 4.0f);
    g.setColour (juce::Colour (paintingColours::learnBarTrack));
    g.fillRoundedRectangle (track, 2.0f);
    // The negated test also holds for NaN, which compares false with 0; at progress 0.5 the fill
    // is 83 units wide.
    if (! (progress > 0.0f))
        return;
    g.setColour (juce::Colour (learning ? paintingColours::learnRed : paintingColours::profileGreen));
    g.fillRoundedRectangle (track.withWidth (track.getWidth() * progress), 2.0f);
}

void paintTailReadout (juce::Graphics& g, double tailLengthMs, bool tailOn)
{
    g.setFont (boldFont (10.0f));
    g.setColour (juce::Colour (tailOn ? paintingColours::accentBlue : paintingColours::dimText));
    g.drawText (integerText (tailLengthMs, " ms"), juce::Rectangle<float> (856.0f, 572.0f, 72.0f, 18.0f),
                juce::Justification::centredLeft, true);
}

void paintMeterPanel (juce::Graphics& g)
{
    drawPanel (g, { 16.0f, 620.0f, 968.0f, 112.0f }, paintingColours::meterPanel);
}

void paintActivityPills (juce::Graphics& g, bool gateAActive, bool gateBActive, bool gateCActive)
{
    const struct
    {
        const char* label;
        bool active;
    } pills[] = { { "GATE A", gateAActive }, { "GATE B", gateBActive }, { "GATE C", gateCActive } };

    g.setFont (boldFont (11.0f));
    for (int i = 0; i < 3; ++i)
    {
        const auto& pill = pills[i];
        // Pills are 24 tall on a 29-unit pitch, at y 635, 664 and 693, centred at x 500 between
        // the two meters.
        const juce::Rectangle<float> area (446.0f, 635.0f + 29.0f * static_cast<float> (i), 108.0f, 24.0f);
        g.setColour (juce::Colour (pill.active ? paintingColours::litPillFill : paintingColours::unlitPillFill));
        g.fillRoundedRectangle (area, 12.0f);
        g.setColour (juce::Colour (pill.active ? paintingColours::accentBlue : paintingColours::unlitPillOutline));
        g.drawRoundedRectangle (area, 12.0f, 1.1f);
        g.setColour (juce::Colour (pill.active ? paintingColours::brightText : paintingColours::dimText));
        g.drawText (pill.label, area, juce::Justification::centred, true);
    }
}
