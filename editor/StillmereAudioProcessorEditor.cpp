/*
 * Builds the editor's controls, binds each knob and switch to a processor parameter through an
 * attachment, and lays them all out in a 1000 by 750 design space scaled by the window width. A 33
 * ms timer polls the processor's meter levels and learning and profile state, restyles the profile
 * button and the two switches, and repaints. A left click on the profile button asks the processor
 * to toggle learning, a right click opens or closes the profile panel, and dragging the noise
 * suppressor knob while learning stops the learning.
 */
#include "StillmereAudioProcessorEditor.h"

#include "EditorDisplayRules.h"
#include "ProfileMenuPanel.h"

namespace
{
// Called on every timer tick with the look for the button's current toggle state, so the colours
// follow the state however it changed.
void applySwitchLook (juce::TextButton& button, const SwitchLook& look)
{
    // A switch that is on is filled with the on colour, so both fills follow the state.
    button.setColour (juce::TextButton::buttonColourId, look.fill);
    button.setColour (juce::TextButton::buttonOnColourId, look.fill);
    button.setColour (juce::TextButton::textColourOffId, look.textColour);
}

// Each edge is rounded on its own from design units; at scale 0.8 a knob at x 34.5, width 205
// lands at x 28, width 164.
void placeScaled (juce::Component& component, float scale, float x, float y, float width, float height)
{
    component.setBounds (juce::roundToInt (scale * x), juce::roundToInt (scale * y),
                         juce::roundToInt (scale * width), juce::roundToInt (scale * height));
}
} // namespace

StillmereAudioProcessorEditor::StillmereAudioProcessorEditor (StillmereAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor), audioProcessor (processor)
{
    // Both limits and the default size are 4:3, matching the fixed ratio, so designScale runs from
    // 0.7 to 1.8.
    setResizable (true, true);
    setResizeLimits (700, 525, 1800, 1350);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (1000.0 / 750.0);
    setSize (1000, 750);

    // Children without a look-and-feel of their own draw with this one; the destructor clears it
    // before the member is destroyed.
    setLookAndFeel (&editorLookAndFeel);

    for (auto* knob : { &noiseSuppressorKnob, &gateBKnob, &gateCKnob, &gateAKnob, &tailLengthKnob })
        configureKnob (*knob);

    // Read by drawRotarySlider: no tick ring, and the value arc is drawn on the body's edge
    // instead of the outer track.
    tailLengthKnob.getProperties().set ("hideTicks", true);
    tailLengthKnob.getProperties().set ("compactFill", true);

    for (auto* control : std::initializer_list<juce::Component*> { &noiseSuppressorKnob, &gateBKnob, &gateCKnob, &gateAKnob,
                                                                    &profileButton, &tailButton, &tailLengthKnob, &bypassButton })
        addAndMakeVisible (*control);

    // The panel starts hidden and is shown only by toggleProfileMenu; it is created after the
    // first setSize, which is why resized guards it.
    profileMenu = std::make_unique<ProfileMenuPanel>();
    addChildComponent (*profileMenu);
    profileMenu->setWantsKeyboardFocus (true);
    profileMenu->onCommand = [this] (int command) { handleProfileMenuCommand (command); };

    auto& parameters = audioProcessor.parameters;
    noiseSuppressorAttachment = std::make_unique<SliderAttachment> (parameters, "hiss", noiseSuppressorKnob);
    gateBAttachment = std::make_unique<SliderAttachment> (parameters, "gate", gateBKnob);
    gateCAttachment = std::make_unique<SliderAttachment> (parameters, "tight", gateCKnob);
    gateAAttachment = std::make_unique<SliderAttachment> (parameters, "decimator", gateAKnob);
    // Without this a click would not flip the button, and the attachment would have no state
    // change to pass to the parameter.
    tailButton.setClickingTogglesState (true);
    tailAttachment = std::make_unique<ButtonAttachment> (parameters, "tail", tailButton);
    tailLengthAttachment = std::make_unique<SliderAttachment> (parameters, "tailLength", tailLengthKnob);
    tailButton.setTooltip ("Enable / disable final gate tail shaping.");
    tailLengthKnob.setTooltip ("Tail length: 0-1000 ms.");
    bypassButton.setClickingTogglesState (true);
    bypassAttachment = std::make_unique<ButtonAttachment> (parameters, "bypass", bypassButton);
    bypassButton.setTooltip ("Internal host-independent bypass.");

    // ProfileTextButton consumes right presses, so onClick fires only for left clicks.
    profileButton.onClick = [this] { onProfileButtonClicked(); };
    profileButton.onRightClick = [this] { toggleProfileMenu(); };
    noiseSuppressorKnob.onDragStart = [this] { onNoiseSuppressorDragStart(); };

    profileButton.setTooltip ("Left click: learn / lock noise profile. Right click: load / save / clear profile.");

    // The setSize above ran before the panel existed, so this call is the one that places it.
    resized();
    startTimer (33);
}

StillmereAudioProcessorEditor::~StillmereAudioProcessorEditor()
{
    // An open dialog goes first, before anything it could call back into.
    fileChooser.reset();
    // Must run before editorLookAndFeel is destroyed, since the editor still points at it until
    // then.
    setLookAndFeel (nullptr);
}

void StillmereAudioProcessorEditor::configureKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Rotation is clockwise from twelve o'clock: 1.25π is bottom-left and 2.75π bottom-right, a
    // 270-degree sweep that stops at both ends.
    knob.setRange (0.0, 1.0, 0.001);
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    knob.setMouseDragSensitivity (230);
}

void StillmereAudioProcessorEditor::resized()
{
    // A 700-pixel window gives 0.7, so every design unit below becomes 0.7 pixels.
    const float s = designScale();

    placeScaled (noiseSuppressorKnob, s, 34.5f, 200.0f, 205.0f, 205.0f);
    placeScaled (gateAKnob, s, 276.5f, 200.0f, 205.0f, 205.0f);
    placeScaled (gateBKnob, s, 518.5f, 200.0f, 205.0f, 205.0f);
    placeScaled (gateCKnob, s, 760.5f, 200.0f, 205.0f, 205.0f);
    // The button spans y 520 to 562 and the panel below starts at 578.
    placeScaled (profileButton, s, 54.0f, 520.0f, 166.0f, 42.0f);
    // The framework resizes the window while the constructor runs, before the panel exists.
    if (profileMenu != nullptr)
        placeScaled (*profileMenu, s, 54.0f, 578.0f, 238.0f, 156.0f);
    placeScaled (tailButton, s, 692.0f, 566.0f, 100.0f, 28.0f);
    placeScaled (tailLengthKnob, s, 798.0f, 552.0f, 54.0f, 54.0f);
    placeScaled (bypassButton, s, 858.0f, 27.0f, 112.0f, 34.0f);
}

void StillmereAudioProcessorEditor::timerCallback()
{
    displayedInputLevel = decayedMeterLevel (displayedInputLevel, audioProcessor.inputLevel.load());
    displayedOutputLevel = decayedMeterLevel (displayedOutputLevel, audioProcessor.outputLevel.load());

    const bool learning = audioProcessor.isLearningNoiseProfile();
    const bool hasProfile = audioProcessor.hasNoiseProfile();
    // Time is passed only while learning; 0 otherwise keeps the look a function of the two states
    // alone.
    const auto look = profileButtonLook (learning, hasProfile, learning ? juce::Time::getMillisecondCounter() : 0u);
    profileButton.setButtonText (look.text);
    profileButton.setColour (juce::TextButton::buttonColourId, look.fill);
    profileButton.setColour (juce::TextButton::textColourOffId, look.textColour);

    applySwitchLook (tailButton, tailSwitchLook (tailButton.getToggleState()));
    applySwitchLook (bypassButton, bypassSwitchLook (bypassButton.getToggleState()));

    // The whole editor repaints on each tick so the meters show the new levels.
    repaint();
}

void StillmereAudioProcessorEditor::onProfileButtonClicked()
{
    audioProcessor.requestLearnToggle();
}

void StillmereAudioProcessorEditor::toggleProfileMenu()
{
    if (profileMenu == nullptr)
        return;

    if (profileMenu->isVisible())
    {
        profileMenu->setVisible (false);
        return;
    }

    // Read only at opening, so a profile change while the panel is open shows on the next opening.
    profileMenu->hasProfile = audioProcessor.hasNoiseProfile();
    profileMenu->repaint();
    profileMenu->setVisible (true);
    // toFront (false) does not take focus; the next line does, so the panel receives keys.
    profileMenu->toFront (false);
    profileMenu->grabKeyboardFocus();
}

void StillmereAudioProcessorEditor::onNoiseSuppressorDragStart()
{
    // Toggles only when learning, so a drag stops learning and never starts it.
    if (audioProcessor.isLearningNoiseProfile())
        audioProcessor.requestLearnToggle();
}
