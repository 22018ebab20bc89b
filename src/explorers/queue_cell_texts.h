#pragma once

#include <juce_core/juce_core.h>

#include "jobs/ferrin_task.h"

// The texts of the job queue's cells, apart from the table so that each can be checked alone.
namespace QueueCellTexts
{
// The name as listed: a Pebble:Two sound ("...pt-snd") is shown as the preset it holds (".pt-pst").
juce::String fileName (const juce::String& taskName);
// Nothing for a total of 0.
juce::String size (uint64_t totalSize);
juce::String speed (float bytesPerSecond);
juce::String timeTaken (float elapsedSeconds);
// "-" while the speed is not above 0.01 or nearly nothing is left.
juce::String timeLeft (float bytesPerSecond, float secondsLeft);
// The FontAwesome glyph of the direction: up-load from the computer, down-load to it, a dash otherwise.
juce::juce_wchar directionGlyph (int sourceLocation, int destinationLocation);
// The name offered by "Retry with new name": the name without its extension.
juce::String nameWithoutExtension (const juce::String& name);
} // namespace QueueCellTexts
