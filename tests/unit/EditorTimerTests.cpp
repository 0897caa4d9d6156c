/*
 * Checks the editor's timer-driven display in two layers. The pure look functions from
 * EditorDisplayRules are tested with fixed inputs. A harness then runs the editor, and its
 * timerCallback is called directly, so no message loop or real timer is involved. Processor fields
 * and parameters are set before each tick, and the editor's meters and button colours are read
 * after it.
 */
#include "EditorTestAccess.h"
#include "TestHelpers.h"
#include "editor/EditorDisplayRules.h"

#include <gtest/gtest.h>

using editor_testing::EditorHarness;
using Access = EditorTestAccess;

namespace
{
// Returns the colour the editor stored on the button under the given id, as ARGB so that the check
// is exact.
juce::uint32 fillOf (const juce::Button& button, int id) { return button.findColour (id).getARGB(); }
} // namespace

TEST (EditorTimer, LearningBlinksWithAOneSecondPeriod)
{
    // counter is a millisecond count, the same as the getMillisecondCounter value used later. The
    // expected looks follow a bright phase when counter / 500 is even. So 499 gives 0, bright; 500
    // gives 1, dim; 1000 gives 2, bright. The largest uint32 gives 8589934, which is even, so it
    // is bright.
    const struct
    {
        juce::uint32 counter;
        juce::uint32 fill, text;
    } cases[] = { { 0, 0x2eff4e57, 0xffff4e57 },   { 499, 0x2eff4e57, 0xffff4e57 },  { 500, 0x0aff4e57, 0x59ff4e57 },
                  { 999, 0x0aff4e57, 0x59ff4e57 }, { 1000, 0x2eff4e57, 0xffff4e57 }, { 1499, 0x2eff4e57, 0xffff4e57 },
                  { 0xffffffffu, 0x2eff4e57, 0xffff4e57 } };
    for (const auto& c : cases)
        for (const bool hasProfile : { false, true })
        {
            const auto look = profileButtonLook (true, hasProfile, c.counter);
            EXPECT_EQ (look.text, "LEARNING") << c.counter;
            EXPECT_EQ (look.fill.getARGB(), c.fill) << c.counter;
            EXPECT_EQ (look.textColour.getARGB(), c.text) << c.counter;
        }
}

TEST (EditorTimer, ButtonsShowLockedEmptyAndSwitchStates)
{
    const auto locked = profileButtonLook (false, true, 0);
    EXPECT_EQ (locked.text, "LOCKED");
    EXPECT_EQ (locked.fill.getARGB(), 0x1a48d26bu);
    EXPECT_EQ (locked.textColour.getARGB(), 0xff48d26bu);
    // Counter 500 falls in a dim learning phase, so this shows that the counter has no effect when
    // the gate is not learning.
    const auto empty = profileButtonLook (false, false, 500);
    EXPECT_EQ (empty.text, "NOISE PROFILE");
    EXPECT_EQ (empty.fill.getARGB(), 0xff131920u);
    EXPECT_EQ (empty.textColour.getARGB(), 0xff9ca8b7u);

    EXPECT_EQ (tailSwitchLook (true).fill.getARGB(), 0x242793ffu);
    EXPECT_EQ (tailSwitchLook (true).textColour.getARGB(), 0xff2793ffu);
    EXPECT_EQ (bypassSwitchLook (true).fill.getARGB(), 0x24ff4e57u);
    EXPECT_EQ (bypassSwitchLook (true).textColour.getARGB(), 0xffff4e57u);
    // The two switches share one off look.
    for (const auto& off : { tailSwitchLook (false), bypassSwitchLook (false) })
    {
        EXPECT_EQ (off.fill.getARGB(), 0xff131920u);
        EXPECT_EQ (off.textColour.getARGB(), 0xff9ca8b7u);
    }
}

TEST (EditorTimer, MetersShowPeaksAtOnceAndDecayPerTick)
{
    EditorHarness harness;
    auto& editor = *harness.editor;
    auto& processor = harness.processor;

    processor.inputLevel = 1.0f;
    processor.outputLevel = 0.5f;
    Access::tick (editor);
    EXPECT_EQ (Access::displayedInputLevel (editor), 1.0f);
    EXPECT_EQ (Access::displayedOutputLevel (editor), 0.5f);

    processor.inputLevel = 0.0f;
    processor.outputLevel = 0.0f;
    Access::tick (editor);
    // With the input at 0, the shown level is the previous level times 0.82: 1.0 becomes 0.82.
    EXPECT_EQ (Access::displayedInputLevel (editor), 0.82f);
    // EXPECT_EQ is exact, so the editor must multiply in float in this same order.
    EXPECT_EQ (Access::displayedOutputLevel (editor), 0.5f * 0.82f);
    Access::tick (editor);
    EXPECT_EQ (Access::displayedInputLevel (editor), 0.82f * 0.82f);
    // 0.82 × 0.82 = 0.6724, so the exact and near checks agree.
    EXPECT_NEAR (Access::displayedInputLevel (editor), 0.6724f, 1e-7f);

    // A level above the decayed value shows at once; one below it does not slow the fall.
    processor.inputLevel = 0.7f;
    processor.outputLevel = 0.2f;
    // 0.7 is above the decayed 0.6724 × 0.82 ≈ 0.551, so it shows at once. Output 0.2 is below 0.5
    // × 0.82³ ≈ 0.2757, so the output keeps decaying.
    Access::tick (editor);
    EXPECT_EQ (Access::displayedInputLevel (editor), 0.7f);
    EXPECT_EQ (Access::displayedOutputLevel (editor), 0.5f * 0.82f * 0.82f * 0.82f);
}

TEST (EditorTimer, ProfileButtonFollowsTheLearnState)
{
    EditorHarness harness;
    auto& editor = *harness.editor;
    auto& spectral = harness.processor.spectralState;
    auto& button = Access::profileButton (editor);

    // Each check ticks first, so the look reflects whatever state was set just before it.
    const auto expectLook = [&] (const char* text, juce::uint32 fill, juce::uint32 textColour)
    {
        Access::tick (editor);
        EXPECT_EQ (button.getButtonText(), text);
        EXPECT_EQ (fillOf (button, juce::TextButton::buttonColourId), fill) << text;
        EXPECT_EQ (fillOf (button, juce::TextButton::textColourOffId), textColour) << text;
    };

    expectLook ("NOISE PROFILE", 0xff131920, 0xff9ca8b7);
    spectral.noiseProfileReady = true;
    expectLook ("LOCKED", 0x1a48d26b, 0xff48d26b);

    // Learning over a stored profile reads LEARNING, bright or dim with the clock of the tick.
    spectral.learningNoiseProfile = true;
    // The tick reads the clock somewhere between before and after. If a 500 ms phase edge falls in
    // that span, either phase is correct, and each one matches one of the two bounds.
    const auto before = juce::Time::getMillisecondCounter();
    Access::tick (editor);
    const auto after = juce::Time::getMillisecondCounter();
    EXPECT_EQ (button.getButtonText(), "LEARNING");
    const auto shown = fillOf (button, juce::TextButton::buttonColourId);
    EXPECT_TRUE (shown == profileButtonLook (true, true, before).fill.getARGB()
                 || shown == profileButtonLook (true, true, after).fill.getARGB());

    // Clearing both flags must return the button to the empty look, not leave it LOCKED.
    spectral.learningNoiseProfile = false;
    spectral.noiseProfileReady = false;
    expectLook ("NOISE PROFILE", 0xff131920, 0xff9ca8b7);
}

TEST (EditorTimer, SwitchColoursFollowTheirParametersWithinOneTick)
{
    EditorHarness harness;
    auto& editor = *harness.editor;
    auto& processor = harness.processor;
    auto& tail = Access::tailButton (editor);
    auto& bypass = Access::bypassButton (editor);

    testing_support::setParameter (processor, "tail", 1.0f);
    testing_support::setParameter (processor, "bypass", 1.0f);
    Access::tick (editor);
    EXPECT_EQ (fillOf (tail, juce::TextButton::buttonOnColourId), 0x242793ffu);
    // The normal fill gets the on colour too, so the look does not depend on the button's own
    // toggle state.
    EXPECT_EQ (fillOf (tail, juce::TextButton::buttonColourId), 0x242793ffu);
    EXPECT_EQ (fillOf (tail, juce::TextButton::textColourOffId), 0xff2793ffu);
    EXPECT_EQ (fillOf (bypass, juce::TextButton::buttonOnColourId), 0x24ff4e57u);
    EXPECT_EQ (fillOf (bypass, juce::TextButton::textColourOffId), 0xffff4e57u);

    testing_support::setParameter (processor, "tail", 0.0f);
    Access::tick (editor);
    EXPECT_EQ (fillOf (tail, juce::TextButton::buttonColourId), 0xff131920u);
    // When off, both colour ids get the off fill.
    EXPECT_EQ (fillOf (tail, juce::TextButton::buttonOnColourId), 0xff131920u);
    EXPECT_EQ (fillOf (tail, juce::TextButton::textColourOffId), 0xff9ca8b7u);
    // Only the tail parameter changed, so the bypass colours must stay as they were.
    EXPECT_EQ (fillOf (bypass, juce::TextButton::textColourOffId), 0xffff4e57u) << "bypass still on";
}
