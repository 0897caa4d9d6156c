/*
 * Renders the editor's painting helpers and its own paint routine into images, then checks the
 * colours of chosen pixels. The first group draws single pieces through renderRegion: the learn
 * bar, the activity pills and the tail readout, and it also checks the column subtitle text. The
 * second group builds an editor through EditorHarness, sets parameters or flags on the processor
 * and calls paint directly. It then compares fixed pixels, or compares regions against an image
 * drawn by the same helpers with the inputs the editor should have used. At the default width of
 * 1000, design units equal pixels.
 */
#include "EditorTestAccess.h"
#include "PaintingTestSupport.h"
#include "TestHelpers.h"
#include "editor/ControlColumns.h"
#include "editor/PaintingColours.h"
#include "editor/PaintingHelpers.h"

#include <gtest/gtest.h>

using namespace painting_test_support;

namespace
{
// Palette colours converted once, so the tests can compare juce::Colour values directly.
const juce::Colour background (paintingColours::background);
const juce::Colour mainPanel (paintingColours::mainPanel);
const juce::Colour meterPanel (paintingColours::meterPanel);
const juce::Colour blue (paintingColours::accentBlue);
const juce::Colour dim (paintingColours::dimText);

// A 300×20 strip starting at y 560 that covers the learn bar on the main panel. Progress and the
// learning flag are the only inputs.
juce::Image renderLearnBar (float progress, bool learning)
{
    return renderRegion ({ 0.0f, 560.0f, 300.0f, 20.0f }, 1.0f, mainPanel,
                         [=] (juce::Graphics& g) { paintLearnBar (g, progress, learning); });
}

// The bar's row through its middle; x in design units.
juce::Colour learnBarAt (const juce::Image& image, int x)
{
    return image.getPixelAt (x, 570 - 560);
}
} // namespace

TEST (LearnBar, LengthFollowsTheProgressAndColourTheLearnState)
{
    const juce::Colour track (paintingColours::learnBarTrack);
    const juce::Colour red (paintingColours::learnRed);
    const juce::Colour green (paintingColours::profileGreen);

    const auto empty = renderLearnBar (0.0f, false);
    EXPECT_EQ (learnBarAt (empty, 56), track);
    EXPECT_EQ (learnBarAt (empty, 217), track);
    EXPECT_EQ (learnBarAt (empty, 52), mainPanel);
    EXPECT_EQ (learnBarAt (empty, 221), mainPanel);

    // Half way while learning: red over 83 of the 166 units.
    const auto half = renderLearnBar (0.5f, true);
    EXPECT_EQ (learnBarAt (half, 56), red);
    EXPECT_EQ (learnBarAt (half, 134), red);
    EXPECT_EQ (learnBarAt (half, 140), track);

    for (const float progress : { 1.0f, 1.7f })
    {
        const auto full = renderLearnBar (progress, false);
        EXPECT_EQ (learnBarAt (full, 56), green) << progress;
        EXPECT_EQ (learnBarAt (full, 217), green) << progress;
        EXPECT_EQ (learnBarAt (full, 221), mainPanel) << progress;
    }
    EXPECT_EQ (learnBarAt (renderLearnBar (1.0f, true), 217), red);
    EXPECT_EQ (learnBarAt (renderLearnBar (-0.5f, true), 56), track);
}

// The three flags map to the pills from top to bottom, 29 units apart, starting at y 635. Only the
// second flag is set, so pill 1 is the lit one.
TEST (ActivityPills, OnlyTheSetFlagsLightTheirPill)
{
    // Four times the design size, so the thin outline covers whole pixels.
    const float scale = 4.0f;
    const auto image = renderRegion ({ 400.0f, 620.0f, 200.0f, 112.0f }, scale, meterPanel,
                                     [] (juce::Graphics& g) { paintActivityPills (g, false, true, false); });
    // Maps a design point to a pixel of the 4× image by subtracting the region's origin and
    // scaling. For example, (460, 647) becomes (240, 108).
    const auto at = [&] (float x, float y) { return image.getPixelAt ((int) ((x - 400.0f) * scale), (int) ((y - 620.0f) * scale)); };
    // The lit fill is compared against the result of over on the meter panel and lit-pill colours,
    // not against the raw palette entry. Label ink is measured against whichever fill the label
    // sits on.
    const auto litFill = over (paintingColours::meterPanel, paintingColours::litPillFill);

    for (int i = 0; i < 3; ++i)
    {
        const bool lit = i == 1;
        const float top = 635.0f + 29.0f * static_cast<float> (i);
        EXPECT_TRUE (closeTo (at (460.0f, top + 12.0f), lit ? litFill : juce::Colour (paintingColours::unlitPillFill))) << i;
        // Sampling 0.1 below the top of a pill lands on its outline, which is blue only for the
        // lit pill.
        EXPECT_TRUE (closeTo (at (500.0f, top + 0.1f), juce::Colour (lit ? paintingColours::accentBlue : paintingColours::unlitPillOutline))) << i;
        const juce::Rectangle<float> label (476.0f, top + 4.0f, 48.0f, 16.0f);
        const auto ink = strongestInk (image, ((label - juce::Point<float> (400.0f, 620.0f)) * scale).toNearestInt(),
                                       lit ? litFill : juce::Colour (paintingColours::unlitPillFill));
        EXPECT_TRUE (closeTo (ink, juce::Colour (lit ? paintingColours::brightText : paintingColours::dimText), 12)) << i;
    }
    // Between the pills, and beside them, the meter panel shows.
    EXPECT_EQ (at (500.0f, 661.0f), meterPanel);
    EXPECT_EQ (at (444.0f, 647.0f), meterPanel);
    EXPECT_EQ (at (556.0f, 647.0f), meterPanel);
}

// At 4× scale, the first 6 design units of the strip starting at x 850 become 24 pixels. They must
// stay blank in both states.
TEST (TailReadout, IsBlueWhileTailIsOnAndGreyOtherwise)
{
    for (const bool on : { true, false })
    {
        const auto image = renderRegion ({ 850.0f, 570.0f, 80.0f, 22.0f }, 4.0f, mainPanel,
                                         [on] (juce::Graphics& g) { paintTailReadout (g, 85.0, on); });
        const auto ink = strongestInk (image, image.getBounds(), mainPanel);
        EXPECT_TRUE (closeTo (ink, on ? blue : dim, 12)) << on;
        // Drawn centred-left from x 856, just right of the tail-length knob.
        EXPECT_EQ (pixelsDifferingFrom (image, { 0, 0, (856 - 850) * 4, image.getHeight() }, mainPanel), 0);
    }
}

// The expected bytes are the UTF-8 encoding of the separator. length counts characters rather than
// bytes, so "HARD" plus a blank, the dot, a blank and "THRESHOLD" gives 4 + 3 + 9 = 16.
TEST (ColumnSubtitles, UseOneMiddleDotBetweenBlanks)
{
    EXPECT_STREQ (thresholdSubtitle ("SOFT").toRawUTF8(), "SOFT \xc2\xb7 THRESHOLD");
    EXPECT_EQ (thresholdSubtitle ("HARD").length(), 16);
}

namespace
{
using editor_testing::EditorHarness;
using testing_support::setParameter;

// Calls only the editor's own paint into a transparent ARGB image of the editor's size, so child
// components do not appear in the result.
juce::Image paintOnly (StillmereAudioProcessorEditor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paint (g);
    return image;
}

// The area of a value box in a window 1000 wide, inset past its antialiased outline.
juce::Rectangle<int> valueBoxInterior (float columnX)
{
    // A column is 242 wide, so its centre is at columnX + 121, and the 166-wide box starts 83
    // before that. For the column at x 500 this gives (538, 468), which is then reduced by 3 on
    // every side.
    return juce::Rectangle<float> (columnX + 121.0f - 83.0f, 468.0f, 166.0f, 42.0f).reduced (3.0f).toNearestInt();
}

// Exact per-pixel comparison over the given area; it returns false at the first difference.
bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

// Each probe checks one side of a fixed edge. x 14 is still background while x 20 is main panel,
// and y 612 falls in the background gap between the main panel and the meter panel.
TEST (EditorPainting, BackgroundAndPanelsAtTheDefaultSize)
{
    EditorHarness harness;
    auto& editor = *harness.editor;
    ASSERT_EQ (editor.getWidth(), 1000);
    const auto image = paintOnly (editor);

    EXPECT_EQ (image.getPixelAt (5, 5), background);
    EXPECT_EQ (image.getPixelAt (500, 742), background);
    EXPECT_EQ (image.getPixelAt (14, 300), background);
    EXPECT_EQ (image.getPixelAt (20, 300), mainPanel);
    EXPECT_EQ (image.getPixelAt (980, 400), mainPanel);
    EXPECT_EQ (image.getPixelAt (25, 700), meterPanel);
    EXPECT_EQ (image.getPixelAt (980, 625), meterPanel);
    EXPECT_EQ (image.getPixelAt (500, 612), background);
    // The dividers at the column boundaries 258, 500 and 742 show at y 300 but stop short of y 187
    // and y 563.
    for (const int x : { 258, 500, 742 })
    {
        EXPECT_TRUE (closeTo (image.getPixelAt (x, 300), over (paintingColours::mainPanel, paintingColours::divider))) << x;
        EXPECT_EQ (image.getPixelAt (x, 187), mainPanel) << x;
        EXPECT_EQ (image.getPixelAt (x, 563), mainPanel) << x;
    }
    // No profile yet: only the learn bar's dark track.
    EXPECT_EQ (image.getPixelAt (100, 570), juce::Colour (paintingColours::learnBarTrack));
    EXPECT_EQ (image.getPixelAt (218, 570), juce::Colour (paintingColours::learnBarTrack));
    saveSnapshot (image, "editor-paint-1000");
    saveSnapshot (editor_testing::render (editor), "editor-1000");
}

TEST (EditorPainting, ScalesWithTheWidthAlone)
{
    EditorHarness harness;
    auto& editor = *harness.editor;
    editor.setSize (700, 525);
    const auto small = paintOnly (editor);
    // Main panel from x 11.2, meter panel down to y 512.4, pills from x 312.2.
    EXPECT_EQ (small.getPixelAt (9, 200), background);
    EXPECT_EQ (small.getPixelAt (13, 200), mainPanel);
    EXPECT_EQ (small.getPixelAt (100, 510), meterPanel);
    EXPECT_EQ (small.getPixelAt (100, 514), background);
    // At scale 0.7 the learn bar's middle row, 570, lands near y 399. So y 398 is track, and y 396
    // just above it is main panel.
    EXPECT_EQ (small.getPixelAt (70, 398), juce::Colour (paintingColours::learnBarTrack));
    EXPECT_EQ (small.getPixelAt (70, 396), mainPanel);
    saveSnapshot (small, "editor-paint-700");
    saveSnapshot (editor_testing::render (editor), "editor-700");

    // A window taller than 3:4 of its width shows background below the drawing.
    editor.setSize (1000, 900);
    const auto tall = paintOnly (editor);
    // Only 750 units of height are drawn at width 1000, so y 800 lies below the drawing.
    EXPECT_EQ (tall.getPixelAt (25, 700), meterPanel);
    EXPECT_EQ (tall.getPixelAt (25, 800), background);
}

// Setting gateBActive on the processor lights only the middle pill, at y 676. It also turns only
// the status line of the column at x 500 blue, while the other two status lines stay dim.
TEST (EditorPainting, ActivityFlagsLightTheirPillAndStatusLine)
{
    EditorHarness harness;
    harness.processor.gateBActive = true;
    const auto image = paintOnly (*harness.editor);

    const auto litFill = over (paintingColours::meterPanel, paintingColours::litPillFill);
    EXPECT_TRUE (closeTo (image.getPixelAt (458, 647), juce::Colour (paintingColours::unlitPillFill)));
    EXPECT_TRUE (closeTo (image.getPixelAt (458, 676), litFill));
    EXPECT_TRUE (closeTo (image.getPixelAt (458, 705), juce::Colour (paintingColours::unlitPillFill)));

    EXPECT_TRUE (closeTo (strongestInk (image, { 258, 528, 242, 22 }, mainPanel), dim, 40));
    EXPECT_TRUE (closeTo (strongestInk (image, { 500, 528, 242, 22 }, mainPanel), blue, 40));
    EXPECT_TRUE (closeTo (strongestInk (image, { 742, 528, 242, 22 }, mainPanel), dim, 40));
    // The noise-suppressor column has no status line.
    EXPECT_EQ (pixelsDifferingFrom (image, { 20, 528, 234, 22 }, mainPanel), 0);
    saveSnapshot (image, "editor-paint-gate-b-active");
}

// The parameters map to columns as hiss to the suppressor at x 16, decimator to gate A, gate to
// gate B and tight to gate C. The expected image draws each value box with the text that mapping
// should produce; for example, hiss 0.125 becomes 13%.
TEST (EditorPainting, EachColumnShowsTheTextOfItsOwnKnob)
{
    EditorHarness harness;
    auto& processor = harness.processor;
    setParameter (processor, "hiss", 0.125f);
    setParameter (processor, "decimator", 0.5f);
    setParameter (processor, "gate", 0.35f);
    setParameter (processor, "tight", 1.0f);
    const auto image = paintOnly (*harness.editor);

    const auto expected = renderRegion ({ 0.0f, 0.0f, 1000.0f, 750.0f }, 1.0f, mainPanel, [] (juce::Graphics& g)
    {
        const struct
        {
            float x;
            const char* text;
        } boxes[] = { { 16.0f, "13%" }, { 258.0f, "-45.0 dB" }, { 500.0f, "-49.0 dB" }, { 742.0f, "-9.7 dB" } };
        for (const auto& box : boxes)
            drawValueBox (g, { box.x + 121.0f - 83.0f, 468.0f, 166.0f, 42.0f }, box.text);
    });
    for (const float x : { 16.0f, 258.0f, 500.0f, 742.0f })
        EXPECT_TRUE (sameRegion (image, expected, valueBoxInterior (x))) << x;

    // And with every gate at 0 each box reads OFF: the texts change with the knobs.
    for (const char* id : { "decimator", "gate", "tight" })
        setParameter (processor, id, 0.0f);
    const auto off = paintOnly (*harness.editor);
    const auto expectedOff = renderRegion ({ 0.0f, 0.0f, 1000.0f, 750.0f }, 1.0f, mainPanel, [] (juce::Graphics& g)
    {
        drawValueBox (g, { 296.0f, 468.0f, 166.0f, 42.0f }, "OFF");
    });
    // Gate A's box at x 296 is 258 + 121 - 83. The before and after images must also differ, which
    // shows that the box text follows the parameter.
    EXPECT_TRUE (sameRegion (off, expectedOff, valueBoxInterior (258.0f)));
    EXPECT_FALSE (sameRegion (image, off, valueBoxInterior (258.0f)));
}

// The readout is cut from a 72×18 window at (856, 572) and compared with a fresh render of
// paintTailReadout. The defaults match 85 ms with tail off. After tail is switched on and the
// length set to 1000, the image matches the "on" render and differs from the "off" one, so the
// colour follows the switch.
TEST (EditorPainting, TailReadoutFollowsTheKnobAndTheSwitch)
{
    EditorHarness harness;
    const auto readout = [] (const juce::Image& image) { return image.getClippedImage ({ 856, 572, 72, 18 }); };
    const auto expected = [] (double ms, bool on)
    {
        return renderRegion ({ 856.0f, 572.0f, 72.0f, 18.0f }, 1.0f, mainPanel,
                             [=] (juce::Graphics& g) { paintTailReadout (g, ms, on); });
    };
    const auto same = [] (const juce::Image& a, const juce::Image& b) { return sameRegion (a, b, a.getBounds()); };

    EXPECT_TRUE (same (readout (paintOnly (*harness.editor)), expected (85.0, false)));
    setParameter (harness.processor, "tail", 1.0f);
    setParameter (harness.processor, "tailLength", 1000.0f);
    EXPECT_TRUE (same (readout (paintOnly (*harness.editor)), expected (1000.0, true)));
    EXPECT_FALSE (same (readout (paintOnly (*harness.editor)), expected (1000.0, false)));
}

TEST (EditorPainting, MetersShowTheDisplayedLevels)
{
    EditorHarness harness;
    harness.processor.inputLevel = 0.5f;
    harness.processor.outputLevel = 0.01f;
    // The editor is ticked once before painting, and the meters are then expected to show the
    // levels just placed on the processor.
    EditorTestAccess::tick (*harness.editor);
    const auto image = paintOnly (*harness.editor);

    const float pitch = (365.0f - 84.0f) / 22.0f + 4.0f;
    // Counts the blue segment centres along row 679, using the same pitch as the meter tests. The
    // input meter at x 42 should show 20 for level 0.5, and the output meter at x 593 should show
    // 7 for level 0.01.
    const auto litCount = [&] (float meterX)
    {
        int lit = 0;
        for (int i = 0; i < meterSegmentCount; ++i)
            lit += image.getPixelAt (juce::roundToInt (meterX + pitch * static_cast<float> (i) + 6.0f), 679) == blue ? 1 : 0;
        return lit;
    };
    EXPECT_EQ (litCount (42.0f), 20);
    EXPECT_EQ (litCount (593.0f), 7);
    saveSnapshot (image, "editor-paint-meters");
}
