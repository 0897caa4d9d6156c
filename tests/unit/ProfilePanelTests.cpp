/*
 * Tests the profile menu panel and the editor's profile button. The panel's geometry maps a y
 * position to one of three rows or to -1, and hasProfile decides which rows send commands and show
 * the pointing cursor. Hover, cursor and painted colours are checked at the design size and at
 * twice that size. Right presses on the button open and close the panel, and left and middle
 * clicks request a learn toggle. One test drives a real pointer on an X server of its own and
 * pumps the message loop until each move is delivered. The last tests cover the editor's command
 * dispatch and the noise knob ending a learn pass.
 */
#include "EditorTestAccess.h"
#include "PaintingTestSupport.h"
#include "RealPointer.h"
#include "TestHelpers.h"
#include "editor/StillmereLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using editor_testing::EditorHarness;
using editor_testing::leftButton;
using editor_testing::middleButton;
using editor_testing::mouseEvent;
using editor_testing::rightButton;
using Access = EditorTestAccess;
using Panel = StillmereAudioProcessorEditor::ProfileMenuPanel;

namespace
{
// Places a panel of the given size at the origin and records each command it sends, in order, so
// tests compare the whole sequence.
struct PanelHarness
{
    PanelHarness (int width, int height, bool hasProfile)
    {
        panel.setBounds (0, 0, width, height);
        panel.hasProfile = hasProfile;
        panel.onCommand = [this] (int command) { commands.push_back (command); };
    }

    // Every event uses x 100; only y chooses the row.
    void move (float y) { panel.mouseMove (mouseEvent (panel, { 100.0f, y }, {})); }
    void press (float y, juce::ModifierKeys modifiers) { panel.mouseDown (mouseEvent (panel, { 100.0f, y }, modifiers)); }

    Panel panel;
    std::vector<int> commands;
};

// Gives the centre of a row at the design size: rows start 9 pixels down and are 46 high, so the
// centres are 32, 78 and 124.
float rowCentreY (int row) { return 9.0f + 46.0f * static_cast<float> (row) + 23.0f; }
} // namespace

TEST (ProfilePanel, RowsAtTheDesignSize)
{
    // At the design size of 238 by 156 the scale is 1: the frame is inset one pixel and the rows
    // are 46 high.
    const auto geometry = profilePanelGeometry (238.0f, 156.0f);
    EXPECT_EQ (geometry.scale, 1.0f);
    EXPECT_EQ (geometry.frame, juce::Rectangle<float> (1.0f, 1.0f, 236.0f, 154.0f));
    EXPECT_EQ (geometry.innerWidth, 220.0f);
    EXPECT_EQ (geometry.rowHeight, 46.0f);
    EXPECT_EQ (geometry.rowCentre (0), 32.0f);

    // Rows fill y 9 up to 147 and are half-open: 9 to 55 is row 0, 55 to 101 is row 1, and 101 to
    // 147 is row 2. Anything outside gives -1.
    const struct
    {
        float y;
        int row;
    } cases[] = { { 0.0f, -1 },   { 8.99f, -1 }, { 9.0f, 0 },     { 54.99f, 0 }, { 55.0f, 1 },
                  { 100.99f, 1 }, { 101.0f, 2 }, { 146.99f, 2 }, { 147.0f, -1 }, { 155.0f, -1 } };
    Panel panel;
    panel.setBounds (0, 0, 238, 156);
    for (const auto& c : cases)
        EXPECT_EQ (Access::itemIndexAt (panel, c.y), c.row) << c.y;
}

TEST (ProfilePanel, ScaleHasAFloorButNoCeiling)
{
    // The scale follows the ratio to the design size, the height's 109/156 ≈ 0.699 in the first
    // case. The 0.5 ratio of 119 by 78 is held at the 0.65 floor, and 476 by 312 gives 2 with no
    // upper limit.
    EXPECT_FLOAT_EQ (profilePanelGeometry (167.0f, 109.0f).scale, 109.0f / 156.0f);
    EXPECT_FLOAT_EQ (profilePanelGeometry (119.0f, 78.0f).scale, 0.65f);
    EXPECT_FLOAT_EQ (profilePanelGeometry (476.0f, 312.0f).scale, 2.0f);

    // At the floor the inner area starts 5.85 pixels down; half-height rows of a 0.5 scale would start at 4.5.
    Panel panel;
    panel.setBounds (0, 0, 119, 78);
    const struct
    {
        float y;
        int row;
    } cases[] = { { 5.0f, -1 }, { 5.9f, 0 }, { 27.9f, 0 }, { 28.0f, 1 }, { 72.1f, 2 }, { 72.2f, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (Access::itemIndexAt (panel, c.y), c.row) << c.y;

    // At scale 2 the insets are 18 and the rows 92 high, so the last row ends at 18 + 276 = 294.
    panel.setBounds (0, 0, 476, 312);
    EXPECT_EQ (Access::itemIndexAt (panel, 17.9f), -1);
    EXPECT_EQ (Access::itemIndexAt (panel, 18.0f), 0);
    EXPECT_EQ (Access::itemIndexAt (panel, 293.9f), 2);
    EXPECT_EQ (Access::itemIndexAt (panel, 294.0f), -1);
}

TEST (ProfilePanel, LeftClicksOnEnabledRowsSendTheirCommands)
{
    PanelHarness empty (238, 156, false);
    for (int row = 0; row < 3; ++row)
        empty.press (rowCentreY (row), leftButton);
    // y 4 lies above the first row, so it sends nothing.
    empty.press (4.0f, leftButton);
    EXPECT_EQ (empty.commands, std::vector<int> { 1 }) << "only LOAD PROFILE works without a profile";

    PanelHarness stored (238, 156, true);
    for (int row = 0; row < 3; ++row)
        stored.press (rowCentreY (row), leftButton);
    // Each enabled row sends its index plus one.
    EXPECT_EQ (stored.commands, (std::vector<int> { 1, 2, 3 }));

    // Other buttons do nothing; a keyboard modifier with the left button still counts.
    stored.commands.clear();
    stored.press (rowCentreY (0), rightButton);
    stored.press (rowCentreY (0), middleButton);
    // Left button plus shift still sends row 1's command; the right and middle presses before it
    // send none.
    stored.press (rowCentreY (1), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (stored.commands, std::vector<int> { 2 });
    EXPECT_EQ (Access::hoveredIndex (stored.panel), -1) << "a click does not hover";

    // With no onCommand set, a click on an enabled row must pass without effect or failure.
    Panel unwired;
    unwired.setBounds (0, 0, 238, 156);
    unwired.mouseDown (mouseEvent (unwired, { 100.0f, rowCentreY (0) }, leftButton));
}

TEST (ProfilePanel, HoverFollowsRowsWithTheCursorOfEnabledOnes)
{
    PanelHarness harness (238, 156, false);
    auto& panel = harness.panel;

    // Row 0 is enabled even without a profile, so it takes the pointing-hand cursor.
    harness.move (rowCentreY (0));
    EXPECT_EQ (Access::hoveredIndex (panel), 0);
    EXPECT_EQ (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    harness.move (rowCentreY (1));
    // Hover follows disabled rows as well; only the cursor tells them apart.
    EXPECT_EQ (Access::hoveredIndex (panel), 1) << "a disabled row is hovered";
    EXPECT_EQ (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // y 150 lies below the last row, which ends at 147 at this size.
    harness.move (150.0f);
    EXPECT_EQ (Access::hoveredIndex (panel), -1);

    // Within one row the cursor is not set again; a new row sets it once.
    harness.move (rowCentreY (0));
    // The crosshair set by hand survives a move within row 0, so the cursor is only assigned when
    // the hovered row changes. Moving to y 58, inside disabled row 1, then sets the normal one.
    panel.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    harness.move (rowCentreY (0) + 20.0f);
    EXPECT_EQ (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
    harness.move (rowCentreY (1) - 20.0f);
    EXPECT_EQ (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // Hiding and showing the panel keeps the row it last saw.
    panel.setVisible (false);
    panel.setVisible (true);
    EXPECT_EQ (Access::hoveredIndex (panel), 1);

    // mouseExit must clear both the hovered row and the cursor, whatever row was hovered last.
    harness.move (rowCentreY (2));
    panel.mouseExit (mouseEvent (panel, { 300.0f, 10.0f }, {}));
    EXPECT_EQ (Access::hoveredIndex (panel), -1);
    EXPECT_EQ (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (ProfilePanel, PaintsHoverOnEnabledRowsOnly)
{
    PanelHarness harness (238, 156, false);
    harness.panel.setLookAndFeel (nullptr);

    // With row 0 hovered, (13, 30) lies on its accent bar and (26, 31) on its dot. The highlight
    // at (225, 14) is the fill with the translucent accent blended over it, compared within one
    // step per channel.
    harness.move (rowCentreY (0));
    auto image = editor_testing::render (harness.panel);
    EXPECT_EQ (image.getPixelAt (13, 30).getARGB(), 0xff2793ffu) << "accent bar";
    EXPECT_EQ (image.getPixelAt (26, 31).getARGB(), 0xff2793ffu) << "hovered dot";
    const auto highlight = juce::Colour (0xff10171e).overlaidWith (juce::Colour (0x212793ff));
    const auto shown = image.getPixelAt (225, 14);
    EXPECT_NEAR (shown.getBlue(), highlight.getBlue(), 1);
    EXPECT_NEAR (shown.getGreen(), highlight.getGreen(), 1);
    // (26, 77) is the dot of row 1, which is disabled without a profile.
    EXPECT_EQ (image.getPixelAt (26, 77).getARGB(), 0xff3e4955u) << "disabled dot";
    EXPECT_EQ (image.getPixelAt (100, 5).getARGB(), 0xff10171eu) << "frame";

    // A disabled row under the mouse is drawn exactly as one that is not hovered.
    harness.move (rowCentreY (1));
    image = editor_testing::render (harness.panel);
    EXPECT_EQ (image.getPixelAt (13, 30).getARGB(), 0xff10171eu);
    EXPECT_EQ (image.getPixelAt (13, 76).getARGB(), 0xff10171eu);
    EXPECT_EQ (image.getPixelAt (26, 31).getARGB(), 0xff6f8296u) << "enabled dot";
    EXPECT_EQ (image.getPixelAt (26, 77).getARGB(), 0xff3e4955u);

    // Enabling the profile while row 1 is still hovered lights its accent bar on the next paint,
    // with no further move.
    harness.panel.hasProfile = true;
    image = editor_testing::render (harness.panel);
    EXPECT_EQ (image.getPixelAt (13, 76).getARGB(), 0xff2793ffu) << "now enabled, the hovered row lights";
}

TEST (ProfilePanel, FrameSeparatorsAndLabelsAtTwiceTheDesignSize)
{
    using namespace painting_test_support;
    // At scale 2 the frame's stroke and the separators cover whole pixels, so their colours are exact.
    PanelHarness harness (476, 312, false);
    auto image = editor_testing::render (harness.panel);
    const auto fill = juce::Colour (0xff10171e);

    // The stroke covers x 1 and 2 at mid-height, and the fill starts by x 4.
    EXPECT_EQ (image.getPixelAt (1, 156).getARGB(), 0xff2f3a46u) << "stroke, 2.4 wide around x 2";
    EXPECT_EQ (image.getPixelAt (2, 156).getARGB(), 0xff2f3a46u);
    EXPECT_EQ (image.getPixelAt (4, 156).getARGB(), fill.getARGB());

    // Separators below rows 0 and 1 only: 2 high at t + rh - 1, from x 42 to 433.
    for (const int y : { 109, 110, 201, 202 })
    {
        EXPECT_EQ (image.getPixelAt (42, y).getARGB(), 0xff26313bu) << y;
        EXPECT_EQ (image.getPixelAt (433, y).getARGB(), 0xff26313bu) << y;
        EXPECT_EQ (image.getPixelAt (41, y).getARGB(), fill.getARGB()) << y;
        EXPECT_EQ (image.getPixelAt (434, y).getARGB(), fill.getARGB()) << y;
    }
    // The rows just above and below each separator, and the bottom of row 2, stay fill, so there
    // is no third separator.
    for (const int y : { 108, 111, 200, 203, 293, 294 })
        EXPECT_EQ (image.getPixelAt (200, y).getARGB(), fill.getARGB()) << y;

    // Labels start at x 86 in their rows: enabled, disabled, and in the accent when hovered.
    // Rows are 92 high from y 18; the label areas stop short of the separators.
    const auto labelArea = [] (int row) { return juce::Rectangle<int> (86, 18 + 92 * row, 356, 92).reduced (0, 4); };
    // Enabled label ink is near white; the disabled one is a translucent grey over the fill.
    EXPECT_TRUE (closeTo (strongestInk (image, labelArea (0), fill), juce::Colour (0xffedf2f7)));
    EXPECT_TRUE (closeTo (strongestInk (image, labelArea (1), fill), over (0xff10171e, 0x5c9ca8b7)));
    EXPECT_EQ (pixelsDifferingFrom (image, { 62, 22, 24, 84 }, fill), 0) << "nothing between the dot and the label";

    // y 64 lies in row 0 at scale 2, which runs from 18 to 110.
    harness.move (18.0f + 46.0f);
    image = editor_testing::render (harness.panel);
    const auto highlight = over (0xff10171e, 0x212793ff);
    // The hovered row is drawn on the highlight, so its ink is measured against that colour rather
    // than the plain fill.
    EXPECT_TRUE (closeTo (strongestInk (image, labelArea (0).reduced (0, 4), highlight), juce::Colour (0xff2793ff)));
}

TEST (ProfilePanel, RightPressOnTheButtonTogglesThePanelAndNeverLearns)
{
    EditorHarness harness;
    auto& editor = *harness.editor;
    auto& spectral = harness.processor.spectralState;
    auto& button = Access::profileButton (editor);
    auto* panel = Access::profileMenu (editor);

    // Setting the stored flag directly shows that the panel's hasProfile is copied from it when
    // the panel opens.
    spectral.noiseProfileReady = true;
    editor_testing::click (button, rightButton);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_TRUE (panel->hasProfile);
    EXPECT_FALSE (spectral.learnToggleRequested.load());
    // Every child after the panel in z-order must be always-on-top, so no ordinary control is
    // drawn over the open panel.
    for (int i = editor.getIndexOfChildComponent (panel) + 1; i < editor.getNumChildComponents(); ++i)
        EXPECT_TRUE (editor.getChildComponent (i)->isAlwaysOnTop()) << "only the resize corner stays above the open panel";

    // The snapshot is taken when the panel opens, not while it stays open.
    spectral.noiseProfileReady = false;
    EXPECT_TRUE (panel->hasProfile);

    // Right button with ctrl still counts as a right press and closes the panel, again without a
    // learn request.
    editor_testing::click (button, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (panel->isVisible());
    EXPECT_FALSE (spectral.learnToggleRequested.load());

    // Reopening takes a fresh snapshot and so sees that the profile is gone.
    editor_testing::click (button, rightButton);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_FALSE (panel->hasProfile);
}

TEST (ProfilePanel, LeftAndMiddleClicksRequestALearnToggle)
{
    EditorHarness harness;
    auto& editor = *harness.editor;
    auto& spectral = harness.processor.spectralState;
    auto& button = Access::profileButton (editor);

    // Left, middle, and left with alt each request a toggle, and none of them opens the panel.
    for (const auto modifiers : { leftButton, middleButton,
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier) })
    {
        spectral.learnToggleRequested = false;
        editor_testing::click (button, modifiers);
        EXPECT_TRUE (spectral.learnToggleRequested.load()) << modifiers.getRawFlags();
        EXPECT_FALSE (Access::profileMenu (editor)->isVisible());
    }

    // The release that follows a right press neither clicks nor reaches the framework's button.
    spectral.learnToggleRequested = false;
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    // A right press must not put the button into its down state, and the left release that follows
    // must not complete a click.
    button.mouseDown (mouseEvent (button, centre, rightButton));
    EXPECT_FALSE (button.isDown());
    button.mouseUp (mouseEvent (button, centre, leftButton));
    EXPECT_FALSE (spectral.learnToggleRequested.load());
}

namespace
{
// The editor's own look, noting whether each paint of a button draws it pressed.
struct PressedPaintRecorder : StillmereLookAndFeel
{
    // Counts each background paint and each one drawn down, then draws exactly as the editor's
    // look does.
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override
    {
        ++paints;
        pressedPaints += shouldDrawButtonAsDown ? 1 : 0;
        StillmereLookAndFeel::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    }

    int paints = 0;
    int pressedPaints = 0;
};

// Runs the message loop, which receives the X server's events and paints, until the condition holds.
bool runMessagesUntil (const std::function<bool()>& condition)
{
    // Gives up after three seconds by the millisecond counter.
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        // Sleeping between dispatches lets the server's events arrive without a busy loop.
        editor_testing::dispatchPendingMessages();
        juce::Thread::sleep (2);
    }
    return true;
}

// Where the editor last saw the pointer move: the framework reads the live position from the
// server, so only a delivered event shows that the window has caught up with a move.
struct PointerEventLog : juce::MouseListener
{
    // Moves and drags both update the position, because a drag gesture moves the pointer with a
    // button held.
    void mouseMove (const juce::MouseEvent& e) override { lastPosition = e.getScreenPosition(); }
    void mouseDrag (const juce::MouseEvent& e) override { lastPosition = e.getScreenPosition(); }

    juce::Point<int> lastPosition;
};

// Runs the message loop for a while, whatever arrives.
void runMessagesFor (int milliseconds)
{
    // The condition turns true only once the end time has passed, so the loop runs for the whole
    // period; the result is not needed.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    runMessagesUntil ([end] { return juce::Time::getMillisecondCounter() > end; });
}
} // namespace

// Real pointer events on a real window: only they show how the framework's focus and drag
// handling, which read the held buttons and the pointer's position, treat a right press.
TEST (ProfileButtonOnScreen, RightClickOrDragNeverLeavesTheButtonDown)
{
    // It moves and clicks the pointer of the display it runs on, so only on a server of its own.
    if (juce::SystemStats::getEnvironmentVariable ("STILLMERE_OWN_X_SERVER", {}).isEmpty())
        GTEST_SKIP() << "runs only on its own X server (ctest: OnScreen.RealPointerTests)";
    // The display's real pointer, used through the XTEST extension.
    RealPointer pointer;
    ASSERT_TRUE (pointer.isAvailable()) << "needs an X server with the XTEST extension";

    // Both outlive the editor that uses them.
    PressedPaintRecorder recorder;
    PointerEventLog pointerEvents;
    EditorHarness harness;
    auto& editor = *harness.editor;
    auto& button = Access::profileButton (editor);
    auto* panel = Access::profileMenu (editor);
    auto& learnRequest = harness.processor.spectralState.learnToggleRequested;
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    // Only the button paints through the recorder, so its counts are the button's alone.
    button.setLookAndFeel (&recorder);
    // Passing true also delivers events from the editor's children, including moves over the
    // button.
    editor.addMouseListener (&pointerEvents, true);

    // Parks the pointer before the window appears, so the move to the button's centre is a change
    // the window receives.
    pointer.moveTo ({ 2, 2 });
    editor.setTopLeftPosition (40, 40);
    editor.addToDesktop (0);
    editor.setVisible (true);
    const auto centre = button.getScreenBounds().getCentre();
    // Moves the real pointer, then waits until the editor has been told of a move or drag at
    // exactly that screen position.
    const auto movePointer = [&] (juce::Point<int> position)
    {
        pointer.moveTo (position);
        return runMessagesUntil ([&] { return pointerEvents.lastPosition == position; });
    };
    ASSERT_TRUE (movePointer (centre));
    // The button shows buttonOver only once hover has reached it.
    ASSERT_TRUE (runMessagesUntil ([&] { return button.getState() == juce::Button::buttonOver; })) << "the window never saw the pointer";

    // Each gesture is a right press, an optional path of held moves, and a release. The last two
    // drag paths leave the button, one returning and one not.
    const struct
    {
        const char* name;
        std::vector<juce::Point<int>> dragPath; // offsets from the button's centre
        bool windowUnfocused;                   // the press also gives the window the focus back
    } gestures[] = {
        { "right click", {}, false },
        { "right drag within the button", { { 12, 4 }, { 30, 8 }, { -20, -6 } }, false },
        { "right drag out and back", { { 0, 50 }, { 150, 80 }, { 0, 0 } }, false },
        { "right drag released outside", { { 0, 50 }, { 0, 90 } }, false },
        { "right click into an unfocused window", {}, true },
    };
    for (const auto& gesture : gestures)
    {
        SCOPED_TRACE (gesture.name);
        if (gesture.windowUnfocused)
        {
            // Each focus change is awaited before the press, so the press lands on an unfocused
            // window.
            pointer.moveKeyboardFocusAway();
            ASSERT_TRUE (runMessagesUntil ([&] { return ! editor.hasKeyboardFocus (true); }));
        }
        const bool panelWasOpen = panel->isVisible();
        recorder.paints = recorder.pressedPaints = 0;

        // X button 3 is the right button.
        pointer.press (3);
        // The right press alone toggles the panel, so a change in its visibility shows the press
        // was handled.
        ASSERT_TRUE (runMessagesUntil ([&] { return panel->isVisible() != panelWasOpen; }));
        // Held still for a while: focus events may arrive after the press itself.
        runMessagesFor (150);
        EXPECT_EQ (button.getState(), juce::Button::buttonOver) << "held";
        // A panel opened in an unfocused window is not expected to take the focus.
        if (! panelWasOpen && ! gesture.windowUnfocused)
        {
            EXPECT_TRUE (panel->hasKeyboardFocus (false)) << "the opened panel takes the focus";
        }

        for (const auto offset : gesture.dragPath)
        {
            ASSERT_TRUE (movePointer (centre + offset));
            // Inside the button it must look hovered, outside normal, never down.
            const bool inside = button.getScreenBounds().contains (centre + offset);
            EXPECT_EQ (button.getState(), inside ? juce::Button::buttonOver : juce::Button::buttonNormal)
                << "dragged to " << offset.toString();
        }

        pointer.release (3);
        // Waits for the drag to end before judging the state after release.
        ASSERT_TRUE (runMessagesUntil ([&] { return ! mouse.isDragging(); }));
        // A gesture with no path, or with a last point inside the button, must end in the hover
        // look.
        const bool endsInside = gesture.dragPath.empty() || button.getScreenBounds().contains (centre + gesture.dragPath.back());
        EXPECT_EQ (button.getState(), endsInside ? juce::Button::buttonOver : juce::Button::buttonNormal) << "released";
        EXPECT_EQ (panel->isVisible(), ! panelWasOpen) << "one toggle per right click";
        EXPECT_FALSE (learnRequest.load()) << "no click follows";
        // Waits for at least one repaint so that a zero count of pressed paints means something.
        EXPECT_TRUE (runMessagesUntil ([&] { return recorder.paints > 0; }));
        EXPECT_EQ (recorder.pressedPaints, 0) << "never drawn pressed";

        // Leaving and entering again starts the next gesture from the hover look whatever this one left.
        ASSERT_TRUE (movePointer (centre + juce::Point<int> (0, 200)));
        ASSERT_TRUE (movePointer (centre));
        ASSERT_TRUE (runMessagesUntil ([&] { return button.getState() == juce::Button::buttonOver; }));
    }

    // A left click still presses, is drawn pressed, and asks for learning on the release.
    const bool panelOpen = panel->isVisible();
    recorder.paints = recorder.pressedPaints = 0;
    // X button 1 is the left button.
    pointer.press (1);
    ASSERT_TRUE (runMessagesUntil ([&] { return button.isDown() && recorder.pressedPaints > 0; }));
    pointer.release (1);
    EXPECT_TRUE (runMessagesUntil ([&] { return learnRequest.load(); }));
    EXPECT_EQ (panel->isVisible(), panelOpen);
}

TEST (ProfilePanel, PanelRowsRunTheEditorsCommands)
{
    EditorHarness harness;
    auto& editor = *harness.editor;
    auto* panel = Access::profileMenu (editor);

    // Without a profile, SAVE is disabled on the panel and does nothing when sent anyway.
    editor_testing::click (Access::profileButton (editor), rightButton);
    // Row 1 is disabled without a profile, so pressing it leaves the panel open.
    panel->mouseDown (mouseEvent (*panel, { 100.0f, rowCentreY (1) }, leftButton));
    EXPECT_TRUE (panel->isVisible());
    // Sending command 2 directly still closes the panel but opens no file chooser.
    Access::command (editor, 2);
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (Access::fileChooser (editor), nullptr);

    // Commands outside 1..3 only close the panel.
    for (const int command : { 0, 4, -1 })
    {
        panel->setVisible (true);
        Access::command (editor, command);
        EXPECT_FALSE (panel->isVisible()) << command;
        EXPECT_EQ (Access::fileChooser (editor), nullptr);
    }
}

TEST (ProfilePanel, DraggingTheNoiseKnobRequestsAToggleOnlyWhileLearning)
{
    EditorHarness harness;
    auto& knob = Access::noiseSuppressorKnob (*harness.editor);
    auto& spectral = harness.processor.spectralState;
    const auto centre = knob.getLocalBounds().getCentre().toFloat();

    // While not learning, a press and release on the knob ask for nothing.
    knob.mouseDown (mouseEvent (knob, centre, leftButton));
    knob.mouseUp (mouseEvent (knob, centre, leftButton));
    EXPECT_FALSE (spectral.learnToggleRequested.load());

    // Once learning, the press itself sends the request.
    spectral.learningNoiseProfile = true;
    knob.mouseDown (mouseEvent (knob, centre, leftButton));
    EXPECT_TRUE (spectral.learnToggleRequested.load());

    // Once per gesture: moving on does not ask again.
    spectral.learnToggleRequested = false;
    knob.mouseDrag (mouseEvent (knob, centre.translated (0.0f, -40.0f), leftButton));
    knob.mouseUp (mouseEvent (knob, centre.translated (0.0f, -40.0f), leftButton));
    EXPECT_FALSE (spectral.learnToggleRequested.load());
}

TEST (ProfilePanel, KnobDragEndsARunningLearnPass)
{
    EditorHarness harness;
    auto& processor = harness.processor;
    auto& editor = *harness.editor;
    // Prepares the processor so the blocks below run at 48 kHz in 512-sample blocks.
    processor.prepareToPlay (48000.0, 512);
    auto noise = testing_support::makeNoise (2, 4096, 0.1f, 7);

    // The left click only requests learning; the processed blocks are where the request is taken.
    editor_testing::click (Access::profileButton (editor), leftButton);
    testing_support::processInBlocks (processor, noise, 512);
    ASSERT_TRUE (processor.isLearningNoiseProfile());

    auto& knob = Access::noiseSuppressorKnob (editor);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (mouseEvent (knob, centre, leftButton));
    knob.mouseUp (mouseEvent (knob, centre, leftButton));
    EXPECT_TRUE (processor.isLearningNoiseProfile()) << "learning ends when the audio thread takes the request";
    // The next blocks take the knob's request, end the pass, and leave a learned profile.
    testing_support::processInBlocks (processor, noise, 512);
    EXPECT_FALSE (processor.isLearningNoiseProfile());
    EXPECT_TRUE (processor.hasNoiseProfile());
}
