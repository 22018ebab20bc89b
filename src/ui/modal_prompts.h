#pragma once

#include <functional>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

// Every modal question the program asks goes through here: pop-up menus, question boxes, file
// choosers and name dialogs. The program shows JUCE's modal windows; a test installs an answerer
// that replies in their place, so that no modal loop waits for a person.
namespace ModalPrompts
{
struct Question
{
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::QuestionIcon;
    juce::String title;
    juce::String message;
    juce::StringArray buttons; // the first answers 1, the second 2, ...; the last also answers Escape (0)
};

struct FileChoice
{
    enum class Kind
    {
        openFile,
        openFiles,
        saveFile,
        folder
    };
    Kind kind = Kind::openFile;
    juce::String title;
    juce::File initialLocation;
    juce::String patterns; // e.g. "*.wav;*.aif"
};

struct NameRequest
{
    juce::String title;
    juce::String label;
    juce::String initialText;
};

class Answerer
{
public:
    virtual ~Answerer() = default;
    // The item id chosen; 0 for none.
    virtual int menu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) = 0;
    // The button's number (1 for the first); 0 when dismissed.
    virtual int question (const Question& question) = 0;
    // The files chosen; none when cancelled.
    virtual juce::Array<juce::File> files (const FileChoice& choice) = 0;
    // The name entered; nothing when cancelled.
    virtual std::optional<juce::String> name (const NameRequest& request) = 0;
};

int showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options = {});
// A warning with an "OK" button; returns at once.
void showWarning (const juce::String& title, const juce::String& message);
int ask (const Question& question);
juce::Array<juce::File> chooseFiles (const FileChoice& choice);
std::optional<juce::String> askName (const NameRequest& request);
// The same question asked with the program's own dialog in place of the plain name box.
std::optional<juce::String> askName (const NameRequest& request, const std::function<std::optional<juce::String>()>& showDialog);

// Installs an answerer for its lifetime (message thread).
class ScopedAnswerer
{
public:
    explicit ScopedAnswerer (Answerer& answerer);
    ~ScopedAnswerer();
    ScopedAnswerer (const ScopedAnswerer&) = delete;
    ScopedAnswerer& operator= (const ScopedAnswerer&) = delete;

private:
    Answerer* previous;
};
} // namespace ModalPrompts
