/*
 * Verifies how the editor lays out, sizes and wires its controls. Each test uses an EditorHarness
 * that holds a processor and its editor, and reaches private children through the EditorTestAccess
 * accessors. One table holds the expected bounds of every control at three widths, and
 * expectLayout compares a whole row at once, so the layout tests only set a size and pick a row.
 * Other tests cover the resize constraints, slider and button settings, parameter attachments in
 * both directions, tooltips, the shared look-and-feel and the order of the children.
 */
#include "EditorTestAccess.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

using editor_testing::EditorHarness;
using Access = EditorTestAccess;

namespace
{
// One row per window width. At width 700 the scale is 0.7, so a 205-unit knob becomes 143.5 and
// rounds to the even neighbour 144. At 1800 the scale is 1.8, and the knob becomes exactly 369.
struct ExpectedLayout
{
    int width;
    juce::Rectangle<int> noiseSuppressor, gateA, gateB, gateC, profileButton, panel, tail, tailLength, bypass;
};

// Each scaled design value is rounded on its own, halves to the even neighbour.
const ExpectedLayout layouts[] = {
    { 1000, { 34, 200, 205, 205 }, { 276, 200, 205, 205 }, { 518, 200, 205, 205 }, { 760, 200, 205, 205 },
      { 54, 520, 166, 42 }, { 54, 578, 238, 156 }, { 692, 566, 100, 28 }, { 798, 552, 54, 54 }, { 858, 27, 112, 34 } },
    { 700, { 24, 140, 144, 144 }, { 194, 140, 144, 144 }, { 363, 140, 144, 144 }, { 532, 140, 144, 144 },
      { 38, 364, 116, 29 }, { 38, 405, 167, 109 }, { 484, 396, 70, 20 }, { 559, 386, 38, 38 }, { 601, 19, 78, 24 } },
    { 1800, { 62, 360, 369, 369 }, { 498, 360, 369, 369 }, { 933, 360, 369, 369 }, { 1369, 360, 369, 369 },
      { 97, 936, 299, 76 }, { 97, 1040, 428, 281 }, { 1246, 1019, 180, 50 }, { 1436, 994, 97, 97 }, { 1544, 49, 202, 61 } },
};

// Compares the bounds of all nine controls against one table row. Each failure is labelled with
// the width, so a mismatch shows which size broke.
void expectLayout (StillmereAudioProcessorEditor& editor, const ExpectedLayout& expected)
{
    const auto context = "width " + std::to_string (expected.width);
    EXPECT_EQ (Access::noiseSuppressorKnob (editor).getBounds(), expected.noiseSuppressor) << context;
    EXPECT_EQ (Access::gateAKnob (editor).getBounds(), expected.gateA) << context;
    EXPECT_EQ (Access::gateBKnob (editor).getBounds(), expected.gateB) << context;
    EXPECT_EQ (Access::gateCKnob (editor).getBounds(), expected.gateC) << context;
    EXPECT_EQ (Access::profileButton (editor).getBounds(), expected.profileButton) << context;
    EXPECT_EQ (Access::profileMenu (editor)->getBounds(), expected.panel) << context;
    EXPECT_EQ (Access::tailButton (editor).getBounds(), expected.tail) << context;
    EXPECT_EQ (Access::tailLengthKnob (editor).getBounds(), expected.tailLength) << context;
    EXPECT_EQ (Access::bypassButton (editor).getBounds(), expected.bypass) << context;
}
} // namespace

// Besides the layout, the editor must start with the profile panel hidden, no file chooser open
// and its timer running at a 33 ms interval.
TEST (EditorLayout, OpensAtDesignSizeWithEveryControlPlaced)
{
    // The framework resizes the window while the constructor runs, before the panel exists.
    EditorHarness harness;
    auto& editor = *harness.editor;
    EXPECT_EQ (editor.getWidth(), 1000);
    EXPECT_EQ (editor.getHeight(), 750);
    EXPECT_FLOAT_EQ (editor.designScale(), 1.0f);
    expectLayout (editor, layouts[0]);
    EXPECT_FALSE (Access::profileMenu (editor)->isVisible());
    EXPECT_EQ (Access::fileChooser (editor), nullptr);
    EXPECT_TRUE (Access::timerRunning (editor));
    EXPECT_EQ (Access::timerInterval (editor), 33);
}

// Sizes are visited from smallest to largest and then back to the default. Each layout must
// therefore come from the current width, not from the previous size. The height is width × 3 / 4,
// for example 525 at width 700.
TEST (EditorLayout, ScalesFromTheWidthAtEverySize)
{
    EditorHarness harness;
    auto& editor = *harness.editor;
    for (const auto& layout : { layouts[1], layouts[2], layouts[0] })
    {
        editor.setSize (layout.width, layout.width * 3 / 4);
        expectLayout (editor, layout);
    }

    // A host that breaks the ratio gets the layout of its width.
    editor.setBounds (0, 0, 700, 700);
    // A 700×700 window takes the 0.7 scale of its width and ignores the extra height.
    expectLayout (editor, layouts[1]);
    EXPECT_FLOAT_EQ (editor.designScale(), 0.7f);
}

// The constrainer fixes the 1000:750 ratio and keeps the width between 700 and 1800. Requests
// outside that range are clamped to the nearest limit, and the height follows the ratio. So
// 300×200 grows to 700×525, and 4000×3000 shrinks to 1800×1350.
TEST (EditorLayout, ResizingKeepsFourToThreeWithinLimits)
{
    EditorHarness harness;
    auto& editor = *harness.editor;
    EXPECT_TRUE (editor.isResizable());
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 700);
    EXPECT_EQ (constrainer->getMinimumHeight(), 525);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1800);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1350);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 1000.0 / 750.0);

    const struct
    {
        juce::Rectangle<int> requested, granted;
    } cases[] = { { { 0, 0, 1200, 900 }, { 0, 0, 1200, 900 } },
                  { { 0, 0, 300, 200 }, { 0, 0, 700, 525 } },
                  { { 0, 0, 4000, 3000 }, { 0, 0, 1800, 1350 } } };
    for (const auto& c : cases)
    {
        editor.setBoundsConstrained (c.requested);
        EXPECT_EQ (editor.getBounds(), c.granted) << c.requested.toString();
    }
}

// Each knob is checked in both directions. Setting the parameter moves the knob, and setting the
// knob to its minimum with a synchronous notification writes back to the parameter. The pairings
// are gate A with decimator, gate B with gate and gate C with tight.
TEST (EditorLayout, KnobsAreRotaryWithoutTextBoxesAndFollowTheirParameters)
{
    EditorHarness harness;
    auto& editor = *harness.editor;
    auto& processor = harness.processor;

    const struct
    {
        juce::Slider& knob;
        const char* parameterId;
        double value;
    } knobs[] = { { Access::noiseSuppressorKnob (editor), "hiss", 0.25 },
                  { Access::gateBKnob (editor), "gate", 0.75 },
                  { Access::gateCKnob (editor), "tight", 0.125 },
                  { Access::gateAKnob (editor), "decimator", 0.5 },
                  { Access::tailLengthKnob (editor), "tailLength", 400.0 } };
    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.parameterId);
        EXPECT_EQ (k.knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (k.knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (k.knob.getMouseDragSensitivity(), 230);
        // The rotary angles are compared exactly, so every knob must share the same sweep and stop
        // at its ends.
        const auto rotary = k.knob.getRotaryParameters();
        EXPECT_EQ (rotary.startAngleRadians, 3.9269910f);
        EXPECT_EQ (rotary.endAngleRadians, 8.6393805f);
        EXPECT_TRUE (rotary.stopAtEnd);

        testing_support::setParameter (processor, k.parameterId, static_cast<float> (k.value));
        EXPECT_NEAR (k.knob.getValue(), k.value, 1e-3);
        k.knob.setValue (k.knob.getMinimum(), juce::sendNotificationSync);
        EXPECT_NEAR (testing_support::rawParameter (processor, k.parameterId), k.knob.getMinimum(), 1e-3);
    }

    // Only the tail-length knob carries the hideTicks and compactFill properties. Gate A must lack
    // the key altogether, not merely hold a false value.
    auto& tailLength = Access::tailLengthKnob (editor);
    EXPECT_EQ (tailLength.getMaximum(), 1000.0) << "the attachment replaces the 0 to 1 range";
    EXPECT_TRUE (static_cast<bool> (tailLength.getProperties()["hideTicks"]));
    EXPECT_TRUE (static_cast<bool> (tailLength.getProperties()["compactFill"]));
    EXPECT_FALSE (Access::gateAKnob (editor).getProperties().contains ("hideTicks"));
}

// Both switches toggle on click. Driving the parameter to 1 sets the toggle, and clearing the
// toggle synchronously writes 0 back. The four column knobs have no tooltip, while the switches,
// the tail-length knob and the profile button each carry a fixed text.
TEST (EditorLayout, SwitchesToggleTheirParametersAndCarryTooltips)
{
    EditorHarness harness;
    auto& editor = *harness.editor;
    auto& processor = harness.processor;

    const struct
    {
        juce::TextButton& button;
        const char* parameterId;
    } switches[] = { { Access::tailButton (editor), "tail" }, { Access::bypassButton (editor), "bypass" } };
    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.parameterId);
        EXPECT_TRUE (s.button.getClickingTogglesState());
        testing_support::setParameter (processor, s.parameterId, 1.0f);
        EXPECT_TRUE (s.button.getToggleState());
        s.button.setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (testing_support::rawParameter (processor, s.parameterId), 0.0f);
    }

    EXPECT_EQ (Access::tailButton (editor).getButtonText(), "TAIL");
    EXPECT_EQ (Access::bypassButton (editor).getButtonText(), "BYPASS");
    EXPECT_EQ (Access::profileButton (editor).getButtonText(), "NOISE PROFILE");
    for (auto* knob : { &Access::noiseSuppressorKnob (editor), &Access::gateAKnob (editor), &Access::gateBKnob (editor),
                        &Access::gateCKnob (editor) })
        EXPECT_TRUE (knob->getTooltip().isEmpty());
    EXPECT_EQ (Access::tailButton (editor).getTooltip(), "Enable / disable final gate tail shaping.");
    EXPECT_EQ (Access::tailLengthKnob (editor).getTooltip(), "Tail length: 0-1000 ms.");
    EXPECT_EQ (Access::bypassButton (editor).getTooltip(), "Internal host-independent bypass.");
    EXPECT_EQ (Access::profileButton (editor).getTooltip(),
               "Left click: learn / lock noise profile. Right click: load / save / clear profile.");
}

// The dynamic_cast fails unless the editor's own look-and-feel is StillmereLookAndFeel. The
// profile button and panel must use that very object, compared by address.
TEST (EditorLayout, EveryChildDrawsWithTheEditorsLookAndFeel)
{
    EditorHarness harness;
    auto& editor = *harness.editor;
    auto* lookAndFeel = dynamic_cast<StillmereLookAndFeel*> (&editor.getLookAndFeel());
    ASSERT_NE (lookAndFeel, nullptr);
    EXPECT_EQ (&Access::profileButton (editor).getLookAndFeel(), lookAndFeel);
    EXPECT_EQ (&Access::profileMenu (editor)->getLookAndFeel(), lookAndFeel);

    // The panel lies above the eight controls and wants the focus when it opens.
    EXPECT_EQ (editor.getIndexOfChildComponent (Access::profileMenu (editor)),
               editor.getIndexOfChildComponent (&Access::bypassButton (editor)) + 1);
    EXPECT_TRUE (Access::profileMenu (editor)->getWantsKeyboardFocus());
}
