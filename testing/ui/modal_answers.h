#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "ui/modal_prompts.h"

namespace ferrin::testing
{
// Answers the program's modal prompts in a test, in place of a person: each prompt takes the next
// queued answer of its kind and is recorded. A prompt with no answer queued is counted and gets the
// cancelling answer (0, no files, no name). Installed for its lifetime; message thread.
class ModalAnswers : public ModalPrompts::Answerer
{
public:
    ModalAnswers();

    void queueMenu (int itemId) { menuAnswers.push_back (itemId); }
    void queueQuestion (int button) { questionAnswers.push_back (button); }
    void queueFiles (juce::Array<juce::File> files) { fileAnswers.push_back (std::move (files)); }
    void queueName (std::optional<juce::String> name) { nameAnswers.push_back (std::move (name)); }

    // The texts of the enabled items of each menu shown, in order.
    std::vector<juce::StringArray> menus;
    std::vector<ModalPrompts::Question> questions;
    std::vector<ModalPrompts::FileChoice> fileChoices;
    std::vector<ModalPrompts::NameRequest> nameRequests;
    int unanswered = 0;

    int menu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) override;
    int question (const ModalPrompts::Question& question) override;
    juce::Array<juce::File> files (const ModalPrompts::FileChoice& choice) override;
    std::optional<juce::String> name (const ModalPrompts::NameRequest& request) override;

private:
    template <class T>
    T next (std::deque<T>& answers, T cancelled)
    {
        if (answers.empty())
        {
            ++unanswered;
            return cancelled;
        }
        auto answer = std::move (answers.front());
        answers.pop_front();
        return answer;
    }

    std::deque<int> menuAnswers;
    std::deque<int> questionAnswers;
    std::deque<juce::Array<juce::File>> fileAnswers;
    std::deque<std::optional<juce::String>> nameAnswers;
    ModalPrompts::ScopedAnswerer installed { *this };
};

// The texts of a menu's items (sub-menus' items after their parent's, separators left out).
juce::StringArray menuItemTexts (const juce::PopupMenu& menu);
} // namespace ferrin::testing
