#pragma once

#include "../processor/StillmereAudioProcessor.h"
#include "ProfileTextButton.h"
#include "StillmereLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class StillmereAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      private juce::Timer
{
public:
    // The load / save / clear panel under the noise-profile button.
    class ProfileMenuPanel;

    explicit StillmereAudioProcessorEditor (StillmereAudioProcessor& processor);
    ~StillmereAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Everything is laid out and drawn in a 1000-unit-wide design space; the window keeps 4:3,
    // so the width alone fixes the scale.
    float designScale() const noexcept { return static_cast<float> (getWidth()) / 1000.0f; }

private:
    void timerCallback() override;

    static void configureKnob (juce::Slider& knob);

    void onProfileButtonClicked();
    void toggleProfileMenu();
    void onNoiseSuppressorDragStart();

    void handleProfileMenuCommand (int command);
    void launchLoadChooser();
    void launchSaveChooser();
    static void loadProfileChosen (juce::Component::SafePointer<StillmereAudioProcessorEditor> editor, const juce::File& chosenFile);
    static void saveProfileChosen (juce::Component::SafePointer<StillmereAudioProcessorEditor> editor, const juce::File& chosenFile);

    // Declaration order is destruction order: the look-and-feel outlives every control, and each
    // attachment goes before the control it binds.
    StillmereAudioProcessor& audioProcessor;
    StillmereLookAndFeel editorLookAndFeel;

    juce::Slider noiseSuppressorKnob;
    juce::Slider gateBKnob;
    juce::Slider gateCKnob;
    juce::Slider gateAKnob;
    ProfileTextButton profileButton { "NOISE PROFILE" };
    juce::TextButton tailButton { "TAIL" };
    juce::Slider tailLengthKnob;
    juce::TextButton bypassButton { "BYPASS" };

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> noiseSuppressorAttachment;
    std::unique_ptr<SliderAttachment> gateBAttachment;
    std::unique_ptr<SliderAttachment> gateCAttachment;
    std::unique_ptr<SliderAttachment> gateAAttachment;
    std::unique_ptr<ButtonAttachment> tailAttachment;
    std::unique_ptr<SliderAttachment> tailLengthAttachment;
    std::unique_ptr<ButtonAttachment> bypassAttachment;

    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<ProfileMenuPanel> profileMenu;

    // Linear peaks shown by the meters; a new peak shows at once and then decays per timer tick.
    float displayedInputLevel = 0.0f;
    float displayedOutputLevel = 0.0f;

    friend struct EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StillmereAudioProcessorEditor)
};
