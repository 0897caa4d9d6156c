/*
 * A three-row popup for loading, saving and clearing the noise profile. profilePanelGeometry
 * derives every measure from the panel's current size, and both hit-testing and painting go
 * through it, so the clickable rows always match the drawn ones. Hover state drives the cursor and
 * highlight, and a left click on an enabled row sends its command number through onCommand.
 */
#include "ProfileMenuPanel.h"

namespace
{
const juce::Colour accentBlue { 0xff2793ff };

const char* const rowLabels[] = { "LOAD PROFILE", "SAVE PROFILE", "CLEAR PROFILE" };
constexpr int rowCount = 3;
} // namespace

ProfilePanelGeometry profilePanelGeometry (float width, float height) noexcept
{
    ProfilePanelGeometry geometry {};
    // At the design height of 156, k is 1; below about 101 units high, k stops shrinking at 0.65.
    const float k = juce::jmax (height / 156.0f, 0.65f);
    geometry.scale = k;
    // Inset by k, so the 1.2k outline stays within the bounds.
    geometry.frame = juce::Rectangle<float> (0.0f, 0.0f, width, height).reduced (k);
    // 9k margins on each side; the clamps keep a tiny panel from going negative.
    geometry.innerWidth = juce::jmax (width - 18.0f * k, 0.0f);
    geometry.innerHeight = juce::jmax (height - 18.0f * k, 0.0f);
    geometry.rowHeight = geometry.innerHeight / 3.0f;
    return geometry;
}

int profilePanelRowAt (const ProfilePanelGeometry& geometry, float y) noexcept
{
    const float innerTop = 9.0f * geometry.scale;
    if (y < innerTop || y >= geometry.innerHeight + innerTop)
        return -1;
    // At height 156 the rows are 46 tall from y 9: y 60 gives (60 - 9) / 46 ≈ 1.1, row 1 (save); y
    // from 147 on, or below 9, gives -1. The clamp keeps float rounding at the bottom edge inside
    // row 2.
    return juce::jlimit (0, rowCount - 1, static_cast<int> ((y - innerTop) / geometry.rowHeight));
}

int StillmereAudioProcessorEditor::ProfileMenuPanel::itemIndexAt (float y) const noexcept
{
    return profilePanelRowAt (profilePanelGeometry (static_cast<float> (getWidth()), static_cast<float> (getHeight())), y);
}

bool StillmereAudioProcessorEditor::ProfileMenuPanel::isRowEnabled (int row) const noexcept
{
    // Loading is always offered, saving and clearing need a profile, and -1 (outside the rows) is
    // never enabled.
    return row == 0 || ((row == 1 || row == 2) && hasProfile);
}

void StillmereAudioProcessorEditor::ProfileMenuPanel::mouseMove (const juce::MouseEvent& event)
{
    const int index = itemIndexAt (event.position.y);
    // Only a change of row updates the cursor and repaints, so movement within a row costs
    // nothing.
    if (index == hoveredIndex)
        return;

    hoveredIndex = index;
    setMouseCursor (isRowEnabled (index) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void StillmereAudioProcessorEditor::ProfileMenuPanel::mouseExit (const juce::MouseEvent&)
{
    hoveredIndex = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void StillmereAudioProcessorEditor::ProfileMenuPanel::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown())
        return;

    const int index = itemIndexAt (event.position.y);
    // Disabled rows and clicks outside the rows send nothing.
    if (isRowEnabled (index) && onCommand)
        onCommand (index + 1);
}

void StillmereAudioProcessorEditor::ProfileMenuPanel::paint (juce::Graphics& g)
{
    const auto geometry = profilePanelGeometry (static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    const float k = geometry.scale;
    const float iw = geometry.innerWidth;
    const float rh = geometry.rowHeight;

    g.setColour (juce::Colour (0xff10171e));
    g.fillRoundedRectangle (geometry.frame, 11.0f * k);
    g.setColour (juce::Colour (0xff2f3a46));
    g.drawRoundedRectangle (geometry.frame, 11.0f * k, 1.2f * k);

    auto labelFont = juce::Font (juce::FontOptions (15.5f * k, juce::Font::bold));
    labelFont.setExtraKerningFactor (0.035f);
    g.setFont (labelFont);

    for (int row = 0; row < rowCount; ++row)
    {
        const float top = geometry.rowTop (row);
        const float centre = geometry.rowCentre (row);
        const bool enabled = isRowEnabled (row);
        // A disabled row never shows the hover highlight, even under the mouse.
        const bool hovered = enabled && row == hoveredIndex;

        if (hovered)
        {
            g.setColour (accentBlue.withAlpha (static_cast<juce::uint8> (0x21)));
            g.fillRoundedRectangle ({ 10.0f * k, top + 2.5f * k, juce::jmax (iw - 2.0f * k, 0.0f), juce::jmax (rh - 5.0f * k, 0.0f) },
                                    7.0f * k);
            g.setColour (accentBlue);
            g.fillRoundedRectangle ({ 12.0f * k, centre - 11.0f * k, 3.0f * k, 22.0f * k }, 1.5f * k);
        }

        g.setColour (hovered ? accentBlue : (enabled ? juce::Colour (0xff6f8296) : juce::Colour (0xff3e4955)));
        g.fillEllipse (24.0f * k, centre - 3.0f * k, 6.0f * k, 6.0f * k);

        g.setColour (hovered ? accentBlue : (enabled ? juce::Colour (0xffedf2f7) : juce::Colour (0x5c9ca8b7)));
        g.drawText (rowLabels[row], juce::Rectangle<float> (43.0f * k, top, iw - 42.0f * k, rh), juce::Justification::centredLeft, true);

        // Separators go under the first two rows only.
        if (row < rowCount - 1)
        {
            g.setColour (juce::Colour (0xff26313b));
            g.fillRect (juce::Rectangle<float> (21.0f * k, top + rh - 0.5f * k, iw - 24.0f * k, k));
        }
    }
}
