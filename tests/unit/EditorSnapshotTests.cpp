/*
 * Renders the editor in several states to PNG files beside the build and checks a few sampled
 * pixels. snapshotOf runs one timer tick so the editor takes up the processor's current state,
 * then renders, writes and checks the image. The first test works through idle, locked, learning
 * and open-panel states on one harness, so each step starts from the spectral state the previous
 * step left behind. The second test renders two window sizes.
 */
#include "EditorTestAccess.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

using editor_testing::EditorHarness;
using Access = EditorTestAccess;

namespace
{
// Pictures of the window for people to look at, written next to the build.
void writeSnapshot (const juce::Image& image, const char* name)
{
    // The folder comes from a compile definition; a failed ASSERT here returns only from this
    // helper, not from the calling test.
    const auto folder = juce::File (STILLMERE_TEST_OUTPUT_DIR);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile (juce::String (name) + ".png");
    // The old file is deleted first because juce::FileOutputStream appends to an existing file
    // instead of truncating it.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}

juce::Colour centreOf (const juce::Image& image, const juce::Component& child)
{
    // getBounds is relative to the parent, so this matches image coordinates only for a direct
    // child of the rendered editor.
    const auto centre = child.getBounds().getCentre();
    return image.getPixelAt (centre.x, centre.y);
}

juce::Colour insideLeftOf (const juce::Image& image, const juce::Component& child)
{
    const auto bounds = child.getBounds();
    // Samples a third of the button's height in from its left edge, at mid-height: bounds at x 100
    // with height 30 give pixel (110, centreY).
    return image.getPixelAt (bounds.getX() + bounds.getHeight() / 3, bounds.getCentreY());
}

juce::Image snapshotOf (StillmereAudioProcessorEditor& editor, const char* name)
{
    // Ticking first makes the button looks and meters reflect the processor before the picture is
    // taken.
    Access::tick (editor);
    const auto image = editor_testing::render (editor);
    writeSnapshot (image, name);
    EXPECT_EQ (image.getWidth(), editor.getWidth());
    EXPECT_EQ (image.getHeight(), editor.getHeight());
    EXPECT_EQ (image.getPixelAt (3, 3).getARGB(), 0xff11171du) << name << ": background";
    EXPECT_EQ (centreOf (image, Access::gateAKnob (editor)).getARGB(), 0xff151c24u) << name << ": knob's inner disc";
    return image;
}
} // namespace

TEST (EditorSnapshot, WindowInItsMainStates)
{
    EditorHarness harness;
    auto& editor = *harness.editor;
    auto& spectral = harness.processor.spectralState;
    // The tail parameter is switched on so that the idle picture shows the TAIL button lit.
    testing_support::setParameter (harness.processor, "tail", 1.0f);
    harness.processor.inputLevel = 0.5f;
    harness.processor.outputLevel = 0.1f;

    const auto idle = snapshotOf (editor, "editor-default");
    const auto tailFill = insideLeftOf (idle, Access::tailButton (editor));
    EXPECT_GT (tailFill.getBlue(), tailFill.getRed()) << "TAIL lit blue";

    spectral.noiseProfileReady = true;
    spectral.learnProgress = 1.0f;
    const auto locked = snapshotOf (editor, "editor-locked");
    const auto lockedFill = insideLeftOf (locked, Access::profileButton (editor));
    EXPECT_GT (lockedFill.getGreen(), lockedFill.getRed()) << "LOCKED is green";

    // noiseProfileReady stays true, so this shows that learning takes precedence over a stored
    // profile.
    spectral.learningNoiseProfile = true;
    spectral.learnProgress = 0.5f;
    const auto learning = snapshotOf (editor, "editor-learning");
    const auto learningFill = insideLeftOf (learning, Access::profileButton (editor));
    EXPECT_GT (learningFill.getRed(), learningFill.getGreen()) << "LEARNING is red";
    // Learning is cleared so that the panel picture shows the button as LOCKED again.
    spectral.learningNoiseProfile = false;

    editor_testing::click (Access::profileButton (editor), editor_testing::rightButton);
    const auto open = snapshotOf (editor, "editor-panel-open");
    const auto panel = Access::profileMenu (editor)->getBounds();
    // Samples five pixels below the panel's top edge at its horizontal centre, which lands on the
    // frame.
    EXPECT_EQ (open.getPixelAt (panel.getCentreX(), panel.getY() + 5).getARGB(), 0xff10171eu) << "panel frame";
}

TEST (EditorSnapshot, SmallestAndLargestWindows)
{
    EditorHarness harness;
    auto& editor = *harness.editor;

    // Both sizes keep a 4:3 ratio: 700/525 = 1800/1350.
    editor.setSize (700, 525);
    snapshotOf (editor, "editor-700");
    editor.setSize (1800, 1350);
    snapshotOf (editor, "editor-1800");
}
