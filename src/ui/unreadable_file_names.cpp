/*
 * Separates paths with valid text from the rest and reports the rest. takeReadable passes what
 * readable rejects to refuse, which logs the names and shows one message for all of them.
 */
#include "ui/unreadable_file_names.h"

#include "base/utf8_text.h"
#include "jobs/computer_folder_walk.h"
#include "ui/modal_prompts.h"

namespace UnreadableFileNames
{
juce::StringArray readable (const juce::StringArray& paths, juce::StringArray* refused)
{
    juce::StringArray kept;
    for (const auto& path : paths)
    {
        // Rejected paths are stored in their displayable form, because refuse joins them into the
        // message.
        if (holdsValidText (path))
            kept.add (path);
        else if (refused != nullptr)
            refused->add (shownText (path));
    }
    return kept;
}

juce::StringArray takeReadable (const juce::StringArray& paths, const Tell& tell)
{
    juce::StringArray refused;
    auto kept = readable (paths, &refused);
    // Without this test an empty list would still bring up a warning, worded for several files.
    if (! refused.isEmpty())
        refuse (refused, tell);
    return kept;
}

void refuse (const juce::StringArray& shownNames, const Tell& tell)
{
    logUnrepresentable (shownNames);
    // One name gives "this file", two or more "these files". An empty tell falls back to the modal
    // warning.
    const auto message = "Ferrin cannot read, copy or change " + juce::String (shownNames.size() == 1 ? "this file" : "these files")
        + ": the name is not valid text (UTF-8). Rename it in your file manager first.\n\n" + shownNames.joinIntoString ("\n");
    (tell ? tell : Tell (ModalPrompts::showWarning)) ("File name not readable", message);
}
} // namespace UnreadableFileNames
