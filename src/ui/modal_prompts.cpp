#include "ui/modal_prompts.h"

#include "base/thread_checks.h"
#include "ui/focus_return.h"
#include "ui/focus_ring_alert_window.h"
#include "ui/unreadable_file_names.h"
#include "ui/widgets/keyboard_focus_ring.h"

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
    juce::Component::SafePointer<juce::Component> window (focused != nullptr ? focused->getTopLevelComponent() : nullptr);
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", nullptr,
                                            juce::ModalCallbackFunction::create ([focused, window] (int) {
                                                ScopedFocusReturn::giveBack (focused.getComponent(), window.getComponent());
                                            }));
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
int browserFlags (FileChoice::Kind kind)
{
    using Browser = juce::FileBrowserComponent;
    switch (kind)
    {
        case FileChoice::Kind::openFile: return Browser::openMode | Browser::canSelectFiles;
        case FileChoice::Kind::openFiles: return Browser::openMode | Browser::canSelectFiles | Browser::canSelectMultipleItems;
        case FileChoice::Kind::saveFile: return Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting;
        case FileChoice::Kind::folder: return Browser::openMode | Browser::canSelectDirectories;
    }
    return Browser::openMode | Browser::canSelectFiles;
}

// JUCE's own chooser window, as juce::FileChooser shows it on Linux, except for the keyboard: that
// window keeps the focus to itself, where Tab reaches none of its controls, so a user without a
// mouse could neither type a name nor press a button. Here the focus starts in the name box, and
// the ring shows where it is.
juce::Array<juce::File> showChooser (const FileChoice& choice)
{
    const auto flags = browserFlags (choice.kind);
    const bool selectsFiles = (flags & juce::FileBrowserComponent::canSelectFiles) != 0;
    const bool selectsFolders = (flags & juce::FileBrowserComponent::canSelectDirectories) != 0;
    juce::WildcardFileFilter filter (selectsFiles ? choice.patterns : juce::String(), selectsFolders ? "*" : juce::String(), {});
    juce::FileBrowserComponent browser (flags, choice.initialLocation, &filter, nullptr);
    juce::FileChooserDialogBox box (choice.title, {}, browser, (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
                                    browser.findColour (juce::AlertWindow::backgroundColourId), nullptr);

    // Escape cancels, as in every other dialog: the box is a plain window, which has no such key,
    // and the name box keeps Escape to itself.
    struct EscapeCancels : juce::KeyListener
    {
        explicit EscapeCancels (juce::Component& w) : window (w) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            if (key != juce::KeyPress (juce::KeyPress::escapeKey))
                return false;
            window.exitModalState (0);
            return true;
        }
        juce::Component& window;
    } escapeCancels (box);
    box.addKeyListener (&escapeCancels);

    // The name box is the browser's own text field (the path box's editor lies inside its combo box).
    for (auto* child : browser.getChildren())
        if (auto* nameBox = dynamic_cast<juce::TextEditor*> (child))
        {
            nameBox->setExplicitFocusOrder (1);
            nameBox->onEscapeKey = [&box] { box.exitModalState (0); };
        }
    box.setWantsKeyboardFocus (false);
    KeyboardFocusRing focusRing;
    if (auto* content = box.getContentComponent())
        content->addAndMakeVisible (focusRing);

    juce::Array<juce::File> chosen;
    if (box.show())
        for (int i = 0; i < browser.getNumSelectedFiles(); ++i)
            chosen.add (browser.getSelectedFile (i));
    return chosen;
}

juce::Array<juce::File> chooseAnyFiles (const FileChoice& choice)
{
    if (installed != nullptr)
        return installed->files (choice);
    const ScopedFocusReturn focusReturn;
    return showChooser (choice);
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
    FERRIN_ASSERT_MESSAGE_THREAD();
    installed = &answerer;
}

ScopedAnswerer::~ScopedAnswerer()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    installed = previous;
}
} // namespace ModalPrompts
