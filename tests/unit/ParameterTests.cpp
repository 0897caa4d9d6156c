/*
 * Checks the processor's parameters as a host sees them: seven in a fixed order with their IDs,
 * display names, labels and defaults, the linear 0 to 1 amount ranges snapped to thousandths, the
 * skewed millisecond range of the tail length, and how the two switches read back. Each test
 * builds its own processor, so a value set in one never reaches another.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

TEST (Parameters, SevenInHostOrderWithDefaults)
{
    StillmereAudioProcessor processor;
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), 7);

    // One row per parameter in host order. defaultValue is in the parameter's own units, so
    // tailLength's 85 is milliseconds; it is checked both as the raw value and after
    // convertTo0to1.
    const struct
    {
        const char* id;
        const char* name;
        float defaultValue;
        const char* label;
    } expected[] = {
        { "gate", "Gate B", 0.35f, "" },        { "hiss", "Noise Suppressor", 0.0f, "" },
        { "tight", "Gate C", 0.0f, "" },        { "decimator", "Gate A", 0.0f, "" },
        { "tail", "Tail", 0.0f, "" },           { "tailLength", "Tail Length", 85.0f, "ms" },
        { "bypass", "Bypass", 0.0f, "" },
    };
    for (int i = 0; i < 7; ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected[i].id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getName (100), expected[i].name);
        EXPECT_EQ (parameter->getLabel(), expected[i].label);
        EXPECT_FLOAT_EQ (testing_support::rawParameter (processor, expected[i].id), expected[i].defaultValue) << expected[i].id;
        EXPECT_EQ (parameter->getDefaultValue(), parameter->convertTo0to1 (expected[i].defaultValue)) << expected[i].id;
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
    }
    // Index 4 is tail and index 6 is bypass, the two switches in the list.
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (list[4]), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (list[6]), nullptr);
    EXPECT_EQ (processor.parameters.state.getType().toString(), "PARAMETERS");
}

TEST (Parameters, AmountsAreLinearAndSnapToThousandths)
{
    StillmereAudioProcessor processor;
    for (const char* id : { "gate", "hiss", "tight", "decimator" })
    {
        auto* parameter = processor.parameters.getParameter (id);
        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, 0.0f);
        EXPECT_EQ (range.end, 1.0f);
        EXPECT_EQ (range.interval, 0.001f);
        EXPECT_EQ (range.skew, 1.0f);
        // 0.12345 snaps to the 0.001 interval, so it reads back as 0.123 within 1e-7.
        testing_support::setParameter (processor, id, 0.12345f);
        EXPECT_NEAR (testing_support::rawParameter (processor, id), 0.123f, 1e-7f) << id;
    }
}

TEST (Parameters, TailLengthHasItsCentreAt150Ms)
{
    StillmereAudioProcessor processor;
    auto* parameter = processor.parameters.getParameter ("tailLength");
    const auto& range = parameter->getNormalisableRange();
    // The range runs from 0 to 1000, so a skew s places normalised 0.5 at 1000 · 0.5^(1/s). Taking
    // s = ln 0.5 / ln 0.15 ≈ 0.3654 makes 0.5^(1/s) = 0.15, which is 150 ms.
    EXPECT_EQ (range.skew, 0.36536813f);
    EXPECT_FALSE (range.symmetricSkew);

    const struct
    {
        float normalised, milliseconds;
    } cases[] = { { 0.0f, 0.0f }, { 0.5f, 150.0f }, { 1.0f, 1000.0f } };
    for (const auto& c : cases)
    {
        parameter->setValueNotifyingHost (c.normalised);
        EXPECT_EQ (testing_support::rawParameter (processor, "tailLength"), c.milliseconds) << c.normalised;
    }
    // The default runs the other way: 0.085^0.3654 ≈ 0.406.
    EXPECT_NEAR (parameter->convertTo0to1 (85.0f), 0.406f, 0.001f);

    // A value between steps is snapped on the way in, so 85.4 reads back as 85.
    testing_support::setParameter (processor, "tailLength", 85.4f);
    EXPECT_EQ (testing_support::rawParameter (processor, "tailLength"), 85.0f);
}

TEST (Parameters, SwitchesReadOnForOneAndOffForZero)
{
    StillmereAudioProcessor processor;
    for (const char* id : { "tail", "bypass" })
    {
        processor.parameters.getParameter (id)->setValueNotifyingHost (1.0f);
        EXPECT_EQ (testing_support::rawParameter (processor, id), 1.0f);
        processor.parameters.getParameter (id)->setValueNotifyingHost (0.0f);
        EXPECT_EQ (testing_support::rawParameter (processor, id), 0.0f);
    }
}
