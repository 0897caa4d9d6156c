#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's own painting, one routine per element, in design units of the 1000 x 750
// design space; the caller applies the design-space scale first.

// A gate column's subtitle: the word, a blank, U+00B7 MIDDLE DOT, a blank and "THRESHOLD".
juce::String thresholdSubtitle (const juce::String& word);

void paintLogoMark (juce::Graphics& g);
void paintMakerLogo (juce::Graphics& g);
void paintProductTitle (juce::Graphics& g);
void paintCreditLine (juce::Graphics& g);
void paintVersionText (juce::Graphics& g);
void paintMainPanel (juce::Graphics& g);
void paintColumnDividers (juce::Graphics& g);

// Under the NOISE PROFILE button: red while learning, green once a profile is held, only the
// track at progress 0. Progress is clamped to 0..1.
void paintLearnBar (juce::Graphics& g, float learnProgress, bool learning);

// The tail length in whole milliseconds beside its knob, blue while TAIL is on.
void paintTailReadout (juce::Graphics& g, double tailLengthMs, bool tailOn);

void paintMeterPanel (juce::Graphics& g);

// The three gate activity pills between the meters, in the order A, B, C.
void paintActivityPills (juce::Graphics& g, bool gateAActive, bool gateBActive, bool gateCActive);
