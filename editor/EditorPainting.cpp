/*
 * Paints the editor's whole face: after filling the background it scales into design units and
 * draws the fixed artwork, the four control columns, the learn bar, the tail readout, the meters
 * and the gate activity pills. Their values come from the editor's knobs, its displayed meter
 * levels and the processor's atomic gate flags and learn state, read on each paint.
 */
#include "StillmereAudioProcessorEditor.h"

#include "ControlColumns.h"
#include "PaintingColours.h"
#include "PaintingHelpers.h"

namespace
{
// The four 242-wide columns tile the main panel from x 16 to 984; their shared edges at 258, 500
// and 742 are where the dividers are drawn.
const juce::Rectangle<float> noiseSuppressorColumn { 16.0f, 105.0f, 242.0f, 500.0f };
const juce::Rectangle<float> gateAColumn { 258.0f, 105.0f, 242.0f, 500.0f };
const juce::Rectangle<float> gateBColumn { 500.0f, 105.0f, 242.0f, 500.0f };
const juce::Rectangle<float> gateCColumn { 742.0f, 105.0f, 242.0f, 500.0f };
const juce::Rectangle<float> inputMeter { 42.0f, 639.0f, 365.0f, 78.0f };
const juce::Rectangle<float> outputMeter { 593.0f, 639.0f, 365.0f, 78.0f };

// The gate threshold texts take a float, while a Slider's value is a double.
float knobAmount (const juce::Slider& knob)
{
    return static_cast<float> (knob.getValue());
}
} // namespace

// Later steps draw over earlier ones; the child controls are painted on top afterwards.
void StillmereAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (paintingColours::background));
    g.addTransform (juce::AffineTransform::scale (designScale()));

    paintLogoMark (g);
    paintMakerLogo (g);
    paintProductTitle (g);
    paintCreditLine (g);
    paintVersionText (g);
    paintMainPanel (g);
    paintColumnDividers (g);

    // The suppressor column passes an empty status text, so no status line is drawn and its active
    // flag has no effect.
    drawControlColumn (g, noiseSuppressorColumn, "NOISE SUPPRESSOR", "REDUCTION", "0%", "100%",
                       percentageText (noiseSuppressorKnob.getValue()), false, {});
    paintLearnBar (g, audioProcessor.getLearnProgress(), audioProcessor.isLearningNoiseProfile());
    drawControlColumn (g, gateAColumn, "GATE A", thresholdSubtitle ("SOFT"), {}, {},
                       gateAThresholdText (knobAmount (gateAKnob)), audioProcessor.gateAActive.load(), "ACTIVE");
    drawControlColumn (g, gateBColumn, "GATE B", thresholdSubtitle ("TIGHT"), {}, {},
                       gateBThresholdText (knobAmount (gateBKnob)), audioProcessor.gateBActive.load(), "ACTIVE");
    drawControlColumn (g, gateCColumn, "GATE C", thresholdSubtitle ("HARD"), {}, {},
                       gateCThresholdText (knobAmount (gateCKnob)), audioProcessor.gateCActive.load(), "ACTIVE");

    paintTailReadout (g, tailLengthKnob.getValue(), tailButton.getToggleState());
    paintMeterPanel (g);
    drawLevelMeter (g, inputMeter, displayedInputLevel, "INPUT");
    drawLevelMeter (g, outputMeter, displayedOutputLevel, "OUTPUT");
    paintActivityPills (g, audioProcessor.gateAActive.load(), audioProcessor.gateBActive.load(),
                        audioProcessor.gateCActive.load());
}
