#include "ui/modal_prompts.h"

#include "ui/focus_return.h"
#include "ui/focus_ring_alert_window.h"
#include "ui/unreadable_file_names.h"

namespace ModalPrompts
{
namespace
{
Answerer* installed = nullptr;
}

int showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    if (installed != nullptr)
        return installed->menu (menu, options);
    const ScopedFocusReturn focusReturn;
    return juce::PopupMenu (menu).showMenu (options);
}

void showWarning (const juce::String& title, const juce::String& message)
{
    juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", nullptr,
                                            juce::ModalCallbackFunction::create ([focused] (int) { ScopedFocusReturn::giveBack (focused.getComponent()); }));
}

int ask (const Question& question)
{
    if (installed != nullptr)
        return installed->question (question);

    // Made before the window, so that the window has gone when the focus returns.
    const ScopedFocusReturn focusReturn;
    FocusRingAlertWindow window (question.title, question.message, question.icon);
    for (int i = 0; i < question.buttons.size(); ++i)
    {
        const auto isLast = i == question.buttons.size() - 1;
        window.addButton (question.buttons[i], i + 1, i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress(),
                          isLast ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress());
    }
    return window.runModalLoop();
}

namespace
{
juce::Array<juce::File> chooseAnyFiles (const FileChoice& choice)
{
    if (installed != nullptr)
        return installed->files (choice);

    juce::FileChooser chooser (choice.title, choice.initialLocation, choice.patterns, false);
    switch (choice.kind)
    {
        case FileChoice::Kind::openFile:
            return chooser.browseForFileToOpen() ? juce::Array<juce::File> { chooser.getResult() } : juce::Array<juce::File>();
        case FileChoice::Kind::openFiles:
            return chooser.browseForMultipleFilesToOpen() ? chooser.getResults() : juce::Array<juce::File>();
        case FileChoice::Kind::saveFile:
            return chooser.browseForFileToSave (true) ? juce::Array<juce::File> { chooser.getResult() } : juce::Array<juce::File>();
        case FileChoice::Kind::folder:
            return chooser.browseForDirectory() ? juce::Array<juce::File> { chooser.getResult() } : juce::Array<juce::File>();
    }
    return {};
}
} // namespace

juce::Array<juce::File> chooseFiles (const FileChoice& choice)
{
    // The chooser answers with names as the file system holds them.
    juce::StringArray paths;
    for (const auto& file : chooseAnyFiles (choice))
        paths.add (file.getFullPathName());
    juce::Array<juce::File> chosen;
    for (const auto& path : UnreadableFileNames::takeReadable (paths))
        chosen.add (juce::File (path));
    return chosen;
}

std::optional<juce::String> askName (const NameRequest& request)
{
    if (installed != nullptr)
        return installed->name (request);

    const ScopedFocusReturn focusReturn;
    FocusRingAlertWindow window (request.title, request.label, juce::MessageBoxIconType::NoIcon);
    window.addTextEditor ("name", request.initialText, {});
    window.addButton ("Confirm", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    if (window.runModalLoop() != 1)
        return std::nullopt;
    return window.getTextEditorContents ("name");
}

std::optional<juce::String> askName (const NameRequest& request, const std::function<std::optional<juce::String>()>& showDialog)
{
    if (installed != nullptr)
        return installed->name (request);
    const ScopedFocusReturn focusReturn;
    return showDialog();
}

ScopedAnswerer::ScopedAnswerer (Answerer& answerer) : previous (installed)
{
    installed = &answerer;
}

ScopedAnswerer::~ScopedAnswerer()
{
    installed = previous;
}
} // namespace ModalPrompts
