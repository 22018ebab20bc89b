/*
 * Reads the environment on every call, so a changed variable moves the next snapshot, and builds
 * the picture's path from that folder.
 */
#include "testing/ui/snapshot_folder.h"

#include "testing/ui/component_painting.h"

namespace ferrin::testing
{
juce::File snapshotFolder()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable ("FERRIN_SNAPSHOT_DIR", {});
    auto folder = configured.isNotEmpty() ? juce::File (configured)
                                          : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ferrin-snapshots");
    // Also makes missing parents, and an existing folder counts as success.
    folder.createDirectory();
    return folder;
}

bool saveSnapshot (const juce::Image& image, const juce::String& name)
{
    return saveImage (image, snapshotFolder().getChildFile (name + ".png"));
}
} // namespace ferrin::testing
