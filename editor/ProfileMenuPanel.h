#pragma once

#include "StillmereAudioProcessorEditor.h"

#include <functional>

// Geometry of the profile panel for its pixel size: one scale from the height, with a floor so
// that the rows stay usable in the smallest window.
struct ProfilePanelGeometry
{
    float scale;
    juce::Rectangle<float> frame;
    float innerWidth;
    float innerHeight;
    float rowHeight;

    float rowTop (int row) const noexcept { return 9.0f * scale + static_cast<float> (row) * rowHeight; }
    float rowCentre (int row) const noexcept { return rowTop (row) + rowHeight / 2.0f; }
};

ProfilePanelGeometry profilePanelGeometry (float width, float height) noexcept;

// The row under a y position in the panel's pixels, or -1 in the margins.
int profilePanelRowAt (const ProfilePanelGeometry& geometry, float y) noexcept;

class StillmereAudioProcessorEditor::ProfileMenuPanel : public juce::Component
{
public:
    ProfileMenuPanel() = default;

    // Receives 1 (load), 2 (save) or 3 (clear) for a left click on an enabled row.
    std::function<void (int)> onCommand;

    // Enables the save and clear rows; the editor takes it from the processor each time the panel opens.
    bool hasProfile = false;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    int itemIndexAt (float y) const noexcept;
    bool isRowEnabled (int row) const noexcept;

    int hoveredIndex = -1;

    friend struct EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProfileMenuPanel)
};
