/*
 * Checks the drawing and text helpers behind the editor's control columns and level meters without
 * building an editor. The text tests call the formatting functions directly with knob values and
 * compare exact strings. The meter tests first check the decibel conversion and lit-segment
 * counts. They then render a meter or a column into an image through renderRegion and probe single
 * pixels, or count the pixels that differ from the panel colour. Image coordinates are design
 * coordinates minus the render region's origin, which is why y values are written as differences
 * such as 679 - 620.
 */
#include "PaintingTestSupport.h"
#include "editor/ControlColumns.h"
#include "editor/PaintingColours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace painting_test_support;

// Each gate maps the same knob position onto its own decibel curve, so one knob value yields three
// different strings. The two smallest knob values still read OFF for all three gates.
TEST (ThresholdTexts, FollowTheGatesOwnMappings)
{
    const struct
    {
        float knob;
        const char* gateA;
        const char* gateB;
        const char* gateC;
    } cases[] = { { 0.0f, "OFF", "OFF", "OFF" },
                  { 0.0001f, "OFF", "OFF", "OFF" },
                  { 0.001f, "-84.9 dB", "-61.6 dB", "-77.6 dB" },
                  { 0.35f, "-57.0 dB", "-49.0 dB", "-56.9 dB" },
                  { 0.5f, "-45.0 dB", "-43.6 dB", "-48.0 dB" },
                  { 1.0f, "-5.0 dB", "-25.5 dB", "-9.7 dB" } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (gateAThresholdText (c.knob), c.gateA) << c.knob;
        EXPECT_EQ (gateBThresholdText (c.knob), c.gateB) << c.knob;
        EXPECT_EQ (gateCThresholdText (c.knob), c.gateC) << c.knob;
    }
}

// Since 0.0001 itself reads OFF, the next representable float above it is the first active value.
// A negative knob value also reads OFF.
TEST (ThresholdTexts, SwitchOffExactlyAtTheMinimumActiveAmount)
{
    const float justAbove = std::nextafter (0.0001f, 1.0f);
    EXPECT_EQ (gateAThresholdText (justAbove), "-85.0 dB");
    EXPECT_EQ (gateBThresholdText (justAbove), "-61.6 dB");
    EXPECT_EQ (gateCThresholdText (justAbove), "-77.6 dB");
    EXPECT_EQ (gateAThresholdText (-0.5f), "OFF");
}

// 0.125 gives 12.5, which rounds up to 13, while 0.1249 gives 12.49 and stays at 12. The integer
// cases repeat the rule: 84.5 becomes 85 and 12.4999 becomes 12.
TEST (ValueTexts, PercentageAndIntegerRoundHalvesAwayFromZero)
{
    const struct
    {
        double knob;
        const char* text;
    } percentages[] = { { 0.0, "0%" }, { 1.0, "100%" }, { 0.125, "13%" }, { 0.625, "63%" }, { 0.1249, "12%" } };
    for (const auto& c : percentages)
        EXPECT_EQ (percentageText (c.knob), c.text) << c.knob;

    const struct
    {
        double value;
        const char* text;
    } integers[] = { { 85.0, "85 ms" }, { 0.0, "0 ms" }, { 1000.0, "1000 ms" }, { 84.5, "85 ms" }, { 12.4999, "12 ms" } };
    for (const auto& c : integers)
        EXPECT_EQ (integerText (c.value, " ms"), c.text) << c.value;
}

// The results fit 20 times log10 of the level, so 0.1 gives -20 dB. 1e-7 would give -140 dB and is
// clamped to the -120 floor, as are zero, negative levels and NaN.
TEST (LevelMeter, DecibelsNeverFallBelowTheFloor)
{
    EXPECT_FLOAT_EQ (levelToDecibels (1.0f), 0.0f);
    EXPECT_FLOAT_EQ (levelToDecibels (0.1f), -20.0f);
    for (const float level : { 0.0f, -1.0f, 1e-7f, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_FLOAT_EQ (levelToDecibels (level), -120.0f) << level;
}

// The count is (dB + 60) / 60 × 22, rounded. Level 0.5 is about -6.02 dB, giving 19.8 and so 20
// segments. Level 0.1 gives 14.7 and 15, 0.01 gives 7.3 and 7, and 0.001 sits at -60 dB and lights
// none. Levels above 1, including infinity, stay at all 22.
TEST (LevelMeter, LitSegmentsSpanMinusSixtyToZeroDecibels)
{
    const struct
    {
        float level;
        int lit;
    } cases[] = { { 1.0f, 22 }, { 4.0f, 22 }, { std::numeric_limits<float>::infinity(), 22 },
                  { 0.5f, 20 }, { 0.1f, 15 }, { 0.01f, 7 }, { 0.001f, 0 }, { 0.0f, 0 }, { -0.5f, 0 },
                  { std::numeric_limits<float>::quiet_NaN(), 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (litMeterSegments (c.level), c.lit) << c.level;
}

TEST (LevelMeter, HalfwaySegmentCountsRoundToEven)
{
    // This level lands exactly on 8.5 segments; rounding away from zero would light 9.
    const float level = 0.014424175f;
    // Asserting the exact float product first proves the chosen level really lands on the tie. The
    // next check therefore tests the rounding rule itself, not a value that is a hair off the tie.
    ASSERT_EQ ((levelToDecibels (level) + 60.0f) / 60.0f * 22.0f, 8.5f);
    EXPECT_EQ (litMeterSegments (level), 8);
}

namespace
{
// Meter bounds in design coordinates. The render region below starts at y 620, so image rows are
// the design y minus 620.
const juce::Rectangle<float> inputMeterArea { 42.0f, 639.0f, 365.0f, 78.0f };

juce::Image renderInputMeter (float level)
{
    return renderRegion ({ 0.0f, 620.0f, 450.0f, 112.0f }, 1.0f, juce::Colour (paintingColours::meterPanel),
                         [level] (juce::Graphics& g) { drawLevelMeter (g, inputMeterArea, level, "INPUT"); });
}

// Segment i's centre in the image above (segments 12.77 wide at a pitch of 16.77 from x 42).
juce::Colour segmentCentre (const juce::Image& image, int i)
{
    // Adding 6 to a segment's left edge lands near its middle, away from antialiased edges.
    // Segment 0 is read at x 48 and segment 21 at about x 400.
    const float pitch = (365.0f - 84.0f) / 22.0f + 4.0f;
    return image.getPixelAt (juce::roundToInt (42.0f + pitch * static_cast<float> (i) + 6.0f), 679 - 620);
}
} // namespace

// The expected count comes from litMeterSegments itself, so the test checks that the drawing
// agrees with the counting function at each level. Segments below that count must be exactly
// accent blue; all others must be the unlit colour.
TEST (LevelMeter, DrawsTheLitCountInBlueAndTheRestDark)
{
    for (const float level : { 1.0f, 0.5f, 0.1f, 0.01f, 0.0f })
    {
        const auto image = renderInputMeter (level);
        const int lit = litMeterSegments (level);
        for (int i = 0; i < meterSegmentCount; ++i)
            EXPECT_EQ (segmentCentre (image, i), juce::Colour (i < lit ? paintingColours::accentBlue : paintingColours::unlitSegment))
                << "level " << level << " segment " << i;
        if (level == 0.5f)
            saveSnapshot (image, "input-meter-half");
    }
}

// The probes sit one or two pixels either side of each band edge. x 43 and 405 fall inside the
// first and last segments, and 408 is past the end at 407. Rows 666 and 690 fall outside the
// band's 668 to 690 span.
TEST (LevelMeter, SegmentsFillTheBandBetweenItsInsets)
{
    const auto image = renderInputMeter (1.0f);
    const juce::Colour blue (paintingColours::accentBlue);
    const juce::Colour panel (paintingColours::meterPanel);
    // Band (42, 668, 365, 22): the last segment ends at x 407, the band 5 units inside the bar strip.
    EXPECT_EQ (image.getPixelAt (43, 679 - 620), blue);
    EXPECT_EQ (image.getPixelAt (405, 679 - 620), blue);
    EXPECT_EQ (image.getPixelAt (408, 679 - 620), panel);
    EXPECT_EQ (image.getPixelAt (48, 670 - 620), blue);
    EXPECT_EQ (image.getPixelAt (48, 666 - 620), panel);
    EXPECT_EQ (image.getPixelAt (48, 690 - 620), panel);
    // Gaps of 4 between the segments.
    EXPECT_EQ (image.getPixelAt (42 + 14, 679 - 620), panel);
    // Title in its strip above, scale labels in the strip below, the last 4 units empty.
    EXPECT_GT (pixelsDifferingFrom (image, { 42, 639 - 620, 60, 24 }, panel), 20);
    EXPECT_GT (pixelsDifferingFrom (image, { 42, 695 - 620, 30, 18 }, panel), 10);
    EXPECT_GT (pixelsDifferingFrom (image, { 380, 695 - 620, 27, 18 }, panel), 3);
    // The meter spans y 639 to 717, so its last 4 units, from 713, must be untouched panel.
    EXPECT_EQ (pixelsDifferingFrom (image, { 42, 713 - 620, 365, 4 }, panel), 0);
}

namespace
{
// Draws a GATE B column in a region 500 units tall that starts at y 105. Only the position, width,
// active flag, status and scale labels vary; the value text stays fixed.
juce::Image renderColumn (float x, float width, bool active, const juce::String& status,
                          const juce::String& left = "0%", const juce::String& right = "100%")
{
    return renderRegion ({ 0.0f, 105.0f, 1000.0f, 500.0f }, 1.0f, juce::Colour (paintingColours::mainPanel),
                         [=] (juce::Graphics& g)
                         {
                             drawControlColumn (g, { x, 105.0f, width, 500.0f }, "GATE B", "TIGHT THRESHOLD", left,
                                                right, "-49.0 dB", active, status);
                         });
}
} // namespace

// The status line is at design y 528, which is image row 423. Its strongest ink is blue when the
// column is active and dim when it is not. An empty status draws nothing, even when the column is
// active.
TEST (ControlColumn, StatusLineColourFollowsTheActiveFlag)
{
    const juce::Colour panel (paintingColours::mainPanel);
    const juce::Rectangle<int> statusLine (500, 528 - 105, 242, 22);
    const auto active = renderColumn (500.0f, 242.0f, true, "ACTIVE");
    const auto idle = renderColumn (500.0f, 242.0f, false, "ACTIVE");
    const auto none = renderColumn (500.0f, 242.0f, true, {});

    EXPECT_TRUE (closeTo (strongestInk (active, statusLine, panel), juce::Colour (paintingColours::accentBlue), 40));
    EXPECT_TRUE (closeTo (strongestInk (idle, statusLine, panel), juce::Colour (paintingColours::dimText), 40));
    EXPECT_EQ (pixelsDifferingFrom (none, statusLine, panel), 0);
    saveSnapshot (active, "column-active");
}

// A 166-wide box centred in a 242-wide column at x 500 starts at 500 + 121 - 83 = 538 and ends at
// 704. Pixels 3 inside each side show the meter-panel fill, and pixels 2 outside show the main
// panel.
TEST (ControlColumn, ValueBoxIsCentredOnTheColumn)
{
    const auto image = renderColumn (500.0f, 242.0f, false, {});
    const juce::Colour panel (paintingColours::mainPanel);
    // Box (538, 468, 166, 42): its fill just inside the left edge, the panel just outside.
    EXPECT_EQ (image.getPixelAt (541, 475 - 105), juce::Colour (paintingColours::meterPanel));
    EXPECT_EQ (image.getPixelAt (536, 475 - 105), panel);
    EXPECT_EQ (image.getPixelAt (701, 475 - 105), juce::Colour (paintingColours::meterPanel));
    EXPECT_EQ (image.getPixelAt (706, 475 - 105), panel);
    EXPECT_TRUE (closeTo (strongestInk (image, { 538, 468 - 105, 166, 42 }, juce::Colour (paintingColours::meterPanel)),
                       juce::Colour (paintingColours::accentBlue), 40));
}

// In a 242-wide column at x 16, the left and right labels fall in their own halves and the middle
// strip stays empty. At width 50, no label is drawn anywhere in that row.
TEST (ControlColumn, ScaleLabelsSitInTheTwoHalvesAndVanishInNarrowColumns)
{
    const juce::Colour panel (paintingColours::mainPanel);
    const auto wide = renderColumn (16.0f, 242.0f, false, {});
    EXPECT_GT (pixelsDifferingFrom (wide, { 44, 430 - 105, 40, 24 }, panel), 10);
    EXPECT_GT (pixelsDifferingFrom (wide, { 190, 430 - 105, 40, 24 }, panel), 10);
    EXPECT_EQ (pixelsDifferingFrom (wide, { 90, 430 - 105, 90, 24 }, panel), 0);

    const auto narrow = renderColumn (16.0f, 50.0f, false, {});
    EXPECT_EQ (pixelsDifferingFrom (narrow, { 0, 430 - 105, 200, 24 }, panel), 0);
}
