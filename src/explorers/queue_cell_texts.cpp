/*
 * Formats single values as cell text or a glyph; the functions share no state and can be called in
 * any order.
 */
#include "explorers/queue_cell_texts.h"

#include <cmath>

#include "jobs/locurl.h"
#include "ui/icon_glyphs.h"

namespace QueueCellTexts
{
juce::String fileName (const juce::String& taskName)
{
    if (! taskName.endsWith ("pt-snd"))
        return taskName;
    // Only the last extension is replaced: "a.b.pt-snd" becomes "a.b.pt-pst".
    return taskName.upToLastOccurrenceOf (".", false, false) + ".pt-pst";
}

juce::String size (uint64_t totalSize)
{
    return totalSize > 0 ? juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (totalSize)) : juce::String();
}

juce::String speed (float bytesPerSecond)
{
    // Divides by the bytes in a MiB: 1572864 bytes per second reads "1.50 MiB/s".
    return juce::String::formatted ("%.2f", static_cast<double> (bytesPerSecond) / 1048576.0) + " MiB/s";
}

juce::String timeTaken (float elapsedSeconds)
{
    return juce::String::formatted ("%.2f", static_cast<double> (elapsedSeconds)) + " s";
}

juce::String timeLeft (float bytesPerSecond, float secondsLeft)
{
    // Written as a negation so that a NaN speed gives "-" as well.
    if (! (bytesPerSecond > 0.01f))
        return "-";
    const auto t = static_cast<double> (secondsLeft);
    // 125.5 seconds reads "2 m 5.50 s", while exactly 60 stays "60.00 s".
    if (t > 60.0)
        return juce::String::formatted ("%d m %.2f s", static_cast<int> (std::floor (t / 60.0)), std::fmod (t, 60.0));
    if (t > 0.01)
        return juce::String::formatted ("%.2f", t) + " s";
    return "-";
}

juce::juce_wchar directionGlyph (int sourceLocation, int destinationLocation)
{
    const auto fromComputer = sourceLocation == LocurlLocation::computer;
    const auto toComputer = destinationLocation == LocurlLocation::computer;
    if (fromComputer && ! toComputer)
        return IconGlyphs::upload;
    if (toComputer && ! fromComputer)
        return IconGlyphs::download;
    return IconGlyphs::minus;
}

juce::String nameWithoutExtension (const juce::String& name)
{
    const auto dot = name.lastIndexOfChar ('.');
    // "kick.01.wav" gives "kick.01"; a name whose only dot comes first gives an empty text.
    return dot < 0 ? name : name.substring (0, dot);
}
} // namespace QueueCellTexts
