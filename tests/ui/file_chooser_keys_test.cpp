// The file chooser window that the program shows closes on Escape, wherever the keyboard is in it.
#include <gtest/gtest.h>

#include "testing/message_pump.h"
#include "testing/ui/drag_host_window.h"
#include "ui/modal_prompts.h"

namespace
{
juce::FileChooserDialogBox* openChooser()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Desktop::getInstance().getComponent (i)))
            return box;
    return nullptr;
}

// Plays keys into the chooser once it holds the focus, as a user presses them; closes it with "Open"
// after a long while if they did not.
class ChooserKeys : private juce::Timer
{
public:
    explicit ChooserKeys (std::vector<juce::KeyPress> keysToPress) : keys (std::move (keysToPress)) { startTimer (20); }
    ~ChooserKeys() override { stopTimer(); }

    bool closedByKeys() const { return sent == keys.size() && ! forced; }

private:
    void timerCallback() override
    {
        auto* box = openChooser();
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (box == nullptr || focused == nullptr || ! box->isParentOf (focused))
            return;
        if (sent < keys.size())
        {
            if (auto* peer = box->getPeer())
                peer->handleKeyPress (keys[sent++]);
            return;
        }
        if (++turnsAfter > 500)
        {
            forced = true;
            box->exitModalState (1);
        }
    }

    std::vector<juce::KeyPress> keys;
    size_t sent = 0;
    int turnsAfter = 0;
    bool forced = false;
};

TEST (FileChooserKeys, EscapeCancelsFromTheNameBoxAndFromTheList)
{
    juce::Component owner;
    owner.setSize (300, 200);
    ferrin::testing::DragHostWindow window (owner);
    const juce::KeyPress escape (juce::KeyPress::escapeKey), tab (juce::KeyPress::tabKey);
    struct Case
    {
        const char* where;
        std::vector<juce::KeyPress> keys;
    };
    // In the path box the first Escape ends the typing there, as in any edited text; the second closes.
    const Case cases[] = { { "the name box", { escape } },
                           { "the path box", { tab, escape, escape } },
                           { "the list", { tab, tab, escape } },
                           { "a button", { juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0), escape } } };
    for (const auto& c : cases)
    {
        ChooserKeys keys (c.keys);
        const auto chosen = ModalPrompts::chooseFiles (
            { ModalPrompts::FileChoice::Kind::openFile, "Load", juce::File::getSpecialLocation (juce::File::tempDirectory), {} });
        EXPECT_TRUE (keys.closedByKeys()) << c.where;
        EXPECT_TRUE (chosen.isEmpty()) << c.where;
    }
}
} // namespace
