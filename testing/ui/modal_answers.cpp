/*
 * Stands in for a person at modal prompts. Each handler records what was asked before it takes an
 * answer, so a prompt shows up in the records even when its queue is empty. The kinds have
 * separate queues, so their answers can be queued in any order relative to each other.
 */
#include "testing/ui/modal_answers.h"

namespace ferrin::testing
{
ModalAnswers::ModalAnswers() = default;

juce::StringArray menuItemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    // The true makes the iterator descend into sub-menus.
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
    {
        const auto& item = items.getItem();
        if (! item.isSeparator)
            texts.add (item.text);
    }
    return texts;
}

int ModalAnswers::menu (const juce::PopupMenu& shown, const juce::PopupMenu::Options&)
{
    menus.push_back (menuItemTexts (shown));
    return next (menuAnswers, 0);
}

int ModalAnswers::question (const ModalPrompts::Question& asked)
{
    questions.push_back (asked);
    return next (questionAnswers, 0);
}

juce::Array<juce::File> ModalAnswers::files (const ModalPrompts::FileChoice& choice)
{
    fileChoices.push_back (choice);
    return next (fileAnswers, juce::Array<juce::File>());
}

std::optional<juce::String> ModalAnswers::name (const ModalPrompts::NameRequest& request)
{
    nameRequests.push_back (request);
    return next (nameAnswers, std::optional<juce::String>());
}
} // namespace ferrin::testing
