// The computer browser's drop handling: rows of the explorer tables, slots of the data-slot
// table, and files from the operating system.
#include "explorers/computer_file_browser_component.h"

#include "explorers/file_list.h"
#include "jobs/drag_text.h"
#include "jobs/job_input_file.h"
#include "state/identifiers.h"
#include "ui/unreadable_file_names.h"

namespace
{
// The drag text as one line: line feeds outside double quotes end a line, each line is trimmed
// and empty ones are dropped.
juce::String joinDragTextLines (const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens (text, "\n", "\"");
    lines.trim();
    lines.removeEmptyStrings();
    return lines.joinIntoString ({});
}
} // namespace

juce::String ComputerFileBrowserComponent::makeDropHeadline (int count)
{
    return makeCopyDescription (count, juce::SystemStats::getComputerName(), getCurrentPath());
}

bool ComputerFileBrowserComponent::isInterestedInDragSource (const SourceDetails& details)
{
    auto* source = details.sourceComponent.get();
    return source == nullptr || (source != fileListComponent.get() && ! fileListComponent->isParentOf (source));
}

void ComputerFileBrowserComponent::itemDragEnter (const SourceDetails& details)
{
    try
    {
        int count = -1;
        if (details.description.isString())
        {
            const auto tree = valueTreeFromXmlString (joinDragTextLines (details.description.toString()));
            if (tree.isValid())
                count = tree.getNumChildren() - 1;
        }
        else if (const auto* array = details.description.getArray())
        {
            count = array->size() - 1;
        }

        if (count < 0)
            return;
        dropOverlay.supported = true;
        dropOverlay.setText (makeDropHeadline (count));
        dropOverlay.repaint();
        dropOverlay.setVisible (true);
        repaint();
    }
    catch (...)
    {
        // A drag that cannot be described shows no overlay; the drop still decides on its own.
    }
}

void ComputerFileBrowserComponent::itemDragExit (const SourceDetails&)
{
    dropOverlay.setVisible (false);
    repaint();
}

void ComputerFileBrowserComponent::itemDropped (const SourceDetails& details)
{
    dropOverlay.setVisible (false);

    if (const auto* array = details.description.getArray())
    {
        if (array->isEmpty())
            return;
        const int deviceIndex = column.getProperty (IDs::targetMachine, 0);
        const auto folder = (*array)[0].toString();
        const bool several = array->size() > 2;
        const auto destination = getCurrentPath().toStdString();
        auto slots = std::make_shared<const juce::Array<juce::var>> (*array);
        requests.run ((size_t) slots->size() - 1, [api = &ferrinApi, slots, deviceIndex, folder, several, destination] (size_t i) {
            const auto slot = juce::String ((int) slots->getReference ((int) i + 1));
            const auto devicePath = folder + (folder.endsWith ("/") ? "" : "/") + slot;
            api->upload (deviceIndex, devicePath.toStdString(), destination, several);
        });
        return;
    }

    // A table destroyed during the drag (its device gone, its page left) no longer vouches for the
    // rows it described: such a drop is ignored. A drag without a source component still counts.
    if (! details.description.isString() || details.sourceComponent.wasObjectDeleted())
        return;

    const auto text = joinDragTextLines (details.description.toString());
    const auto tree = valueTreeFromXmlString (text);
    if (! tree.isValid())
    {
        ferrinApi.listFailed (FerrinTaskType::copy, {}, { LocurlLocation::computer, getCurrentPath(), {}, true, 0 },
                              "Nothing was dropped: " + whyDragTextIsRefused (text));
        return;
    }

    // In slices: a drag of 100,000 device entries requested one by one held the window for the
    // whole loop.
    auto list = std::make_shared<const FileList> (FileList::fromValueTree (tree));
    requests.run (list->files.size(), [api = &ferrinApi, list, folder = getCurrentPath()] (size_t i) {
        const auto& entry = list->files[i];
        const Locurl source (list->targetMachine, entry.location, entry.name, entry.isDirectory, (uint64_t) juce::jmax<juce::int64> (0, entry.size));
        api->copy (source, { LocurlLocation::computer, folder, entry.location });
    });
}

bool ComputerFileBrowserComponent::isInterestedInFileDrag (const juce::StringArray&)
{
    dropOverlay.supported = true;
    dropOverlay.repaint();
    return true;
}

void ComputerFileBrowserComponent::fileDragEnter (const juce::StringArray& dragged, int, int)
{
    dropOverlay.setText (makeDropHeadline (UnreadableFileNames::readable (dragged).size()));
    dropOverlay.setVisible (true);
}

void ComputerFileBrowserComponent::fileDragExit (const juce::StringArray&)
{
    dropOverlay.setVisible (false);
}

void ComputerFileBrowserComponent::filesDropped (const juce::StringArray& dropped, int, int)
{
    dropOverlay.setVisible (false);
    const auto files = UnreadableFileNames::takeReadable (dropped, fileListComponent->showMessage);
    const auto folder = juce::File::createFileWithoutCheckingPath (getCurrentPath());

    // Copied off the message thread, one drop after another: many or large files, or a slow disk,
    // would hold the window for as long as the copies take.
    dropCopies.start<int> (
        [files, folder] (const BackgroundDropWork::ShouldStop& shouldStop) {
            int copied = 0;
            for (const auto& path : files)
            {
                if (shouldStop())
                    break;
                if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
                    continue;
                const juce::File source (path);
                // A folder cannot be copied as a file; the others are still copied. A FIFO or a
                // device file would block the copy for as long as nobody writes to it.
                if (! source.existsAsFile() || whyInputFileIsRefused (source).isNotEmpty())
                    continue;
                const auto target = folder.getNonexistentChildFile (source.getFileNameWithoutExtension(), source.getFileExtension(), true);
                if (target != source && source.copyFileTo (target))
                    ++copied;
            }
            return copied;
        },
        [this] (int) { refresh(); });
}
