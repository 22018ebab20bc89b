/*
 * Paints a component into an off-screen image and writes it as a PNG under a name not yet in use.
 * The scale follows from the requested width alone, so the height keeps the component's
 * proportions.
 */
#include "services/screenshot.h"

#include "base/thread_checks.h"

#include <cmath>

namespace
{
juce::File firstFreeName (const juce::File& folder, const juce::String& name)
{
    auto file = folder.getChildFile (name + ".png");
    for (int number = 2; file.exists(); ++number)
        file = folder.getChildFile (name + " (" + juce::String (number) + ").png");
    return file;
}
} // namespace

juce::File saveScreenshot (juce::Component& component, const juce::String& name, float width, const juce::File& folder)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // A zero width would ask for an infinite image; an empty folder path would mean the root folder.
    if (! std::isfinite (width) || width <= 0.0f || component.getWidth() <= 0 || component.getHeight() <= 0
        || folder.getFullPathName().isEmpty())
        return {};

    const auto scale = juce::AffineTransform::scale (width / static_cast<float> (component.getWidth()));
    // Rounds outwards so that no edge is cut: 300 x 101 at width 150 scales to 150 x 50.5 and gets
    // 51 rows.
    const auto area = component.getLocalBounds().toFloat().transformedBy (scale).getSmallestIntegerContainer();
    if (area.isEmpty())
        return {};

    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics g (image);
        g.addTransform (scale);
        component.paintEntireComponent (g, false);
    }

    const auto file = firstFreeName (folder, name);
    // FileOutputStream appends to an existing file, so one that appeared since the name was chosen
    // must go first.
    file.deleteFile();
    juce::FileOutputStream stream (file, 16384);
    if (! stream.openedOk())
        return {};
    if (! juce::PNGImageFormat().writeImageToStream (image, stream))
        return {};
    // Pushes out the buffered bytes before the status is read, so that a failure in the last write
    // is reported too.
    stream.flush();
    return stream.getStatus().wasOk() ? file : juce::File();
}

juce::File saveScreenshot (juce::Component& component, const juce::String& name, float width)
{
    return saveScreenshot (component, name, width, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}
