#include "jobs/backup_samples_selector.h"

#include <chrono>
#include <utility>

#include "base/log.h"
#include "device_link/message_thread_call.h"
#include "jobs/import_apply_to_all.h"

namespace
{
constexpr int waitSliceMs = 50;
const juce::Colour background { 0xff1e1e1e };

// Not modal; the close button and the Escape key only hide it, which the selector takes as a
// closed dialog. Deleted at shutdown at the latest, so that a dialog whose close step the message
// loop never ran cannot outlive the desktop.
class ImportDialogWindow : public juce::DialogWindow, private juce::DeletedAtShutdown
{
public:
    ImportDialogWindow (const juce::String& title, std::function<void()> hidden)
        : juce::DialogWindow (title, background, true, true), onHidden (std::move (hidden))
    {
        // Focused itself, the window would keep Tab, the arrows and Return from its controls (Tab
        // moves only between siblings, and a window has none): it hands the focus to its content.
        setWantsKeyboardFocus (false);
    }

    void closeButtonPressed() override { hide(); }
    bool escapeKeyPressed() override
    {
        hide();
        return true;
    }

    // Whether the keyboard was in the dialog when it was closed by its close button or Escape.
    bool hadFocusWhenHidden() const { return focusWhenHidden; }

    void visibilityChanged() override
    {
        juce::DialogWindow::visibilityChanged();
        if (! isVisible() && onHidden)
            onHidden();
    }

private:
    void hide()
    {
        focusWhenHidden = hasKeyboardFocus (true);
        setVisible (false);
    }

    std::function<void()> onHidden;
    bool focusWhenHidden = false;
};
} // namespace

//==============================================================================
// Shared by the selector and the steps it posts, so that a step that runs after the selector
// gave up finds what it needs. `component` and `dialog` are touched on the message thread only.
struct BackupSamplesSelector::Session
{
    // Values of `answer` beyond the component's results.
    static constexpr int windowClosed = 3;

    ~Session()
    {
        if (component == nullptr && dialog == nullptr)
            return;
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            close();
            return;
        }
        // Only when the message loop has gone for good: nothing may touch the components here.
        ferrin::log::error ("The import dialog could not be closed on the message thread");
        component.release();
    }

    void close()
    {
        auto* window = dialog.getComponent();
        const bool hadFocus = window != nullptr && (window->hasKeyboardFocus (true) || window->hadFocusWhenHidden());
        delete window;
        component.reset();
        if (hadFocus)
            returnFocus();
    }

    // To the control that held the focus when the dialog opened, or else to its window, which hands
    // it to the first control of its page; never while another dialog is in front.
    void returnFocus()
    {
        if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
            return;
        for (auto* target : { focusedBefore.getComponent(), windowBefore.getComponent() })
        {
            if (target == nullptr || ! target->isShowing() || target->isCurrentlyBlockedByAnotherModalComponent())
                continue;
            target->grabKeyboardFocus();
            return;
        }
    }

    void answered (int code, BackupSamplesSelector::Selection chosen)
    {
        int expected = 0;
        if (! answer.compare_exchange_strong (expected, -1))
            return;
        selection = std::move (chosen);
        answer.store (code, std::memory_order_release);
        answerArrived.signal();
    }

    std::unique_ptr<ImportProjectsWithSamplesComponent> component;
    juce::Component::SafePointer<ImportDialogWindow> dialog;
    // What had the keyboard focus when the dialog opened, and its window.
    juce::Component::SafePointer<juce::Component> focusedBefore, windowBefore;
    std::atomic<bool> abandoned { false };

    // 0 until the user answers, -1 while the answer is stored, then the answer's code. `selection`
    // is written before the code and read only after it.
    std::atomic<int> answer { 0 };
    BackupSamplesSelector::Selection selection;
    juce::WaitableEvent answerArrived { true };
};

BackupSamplesSelector::BackupSamplesSelector (std::function<bool()> stop) : shouldStop (std::move (stop))
{
}

BackupSamplesSelector::~BackupSamplesSelector()
{
    if (session != nullptr)
        abandon();
}

bool BackupSamplesSelector::stopRequested() const
{
    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return (job != nullptr && job->shouldExit()) || (shouldStop && shouldStop());
}

template <class T>
bool BackupSamplesSelector::await (std::future<T>& step)
{
    while (step.wait_for (std::chrono::milliseconds (waitSliceMs)) != std::future_status::ready)
        if (stopRequested())
            return false;
    try
    {
        step.get();
        return ! stopRequested();
    }
    catch (const std::exception& e)
    {
        ferrin::log::error ("A step of the import dialog could not run: {}", e.what());
        return false;
    }
}

void BackupSamplesSelector::abandon()
{
    auto s = std::exchange (session, nullptr);
    if (s == nullptr)
        return;
    s->abandoned = true;
    // Not waited for: the message thread may itself be waiting for this job to end.
    juce::MessageManager::callAsync ([s] { s->close(); });
}

void BackupSamplesSelector::getSamplesToSend (const norvane::cloud::model::Container& container, DeviceCollectionIfc& registry,
                                              int deviceIndex, bool reuse, Selection& result)
{
    using norvane::juce_tools::callOnMessageThreadAwaitable;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // The wait below would stop the very loop that shows the dialog.
        ferrin::log::error ("The import dialog was asked for on the message thread; nothing was sent");
        return;
    }

    abandon();
    auto s = std::make_shared<Session>();
    session = s;

    auto created = callOnMessageThreadAwaitable ([s, container, &registry, deviceIndex] {
        if (! s->abandoned)
            s->component = std::make_unique<ImportProjectsWithSamplesComponent> (registry, deviceIndex, container);
    });
    if (! await (created))
        return abandon();

    if (reuse || importApplyToAll)
    {
        auto chosen = callOnMessageThreadAwaitable ([s, reuse] {
            if (s->abandoned || s->component == nullptr)
                return;
            if (! reuse)
                s->component->applyRememberedChoice();
            s->selection = s->component->getSelectedSamples();
            s->close();
        });
        if (! await (chosen))
            return abandon();
        // The step has run: the future's completion orders its write before this read.
        result = s->selection;
        session.reset();
        return;
    }

    auto shown = callOnMessageThreadAwaitable ([s, title = "Import " + archiveText (container.FileType)] {
        if (s->abandoned || s->component == nullptr)
            return;
        s->component->onAnswer = [weak = std::weak_ptr<Session> (s)] (int code, Selection chosen) {
            if (auto live = weak.lock())
                live->answered (code, std::move (chosen));
        };
        auto* window = new ImportDialogWindow (title, [weak = std::weak_ptr<Session> (s)] {
            if (auto live = weak.lock())
                live->answered (Session::windowClosed, std::nullopt);
        });
        s->dialog = window;
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        {
            s->focusedBefore = focused;
            s->windowBefore = focused->getTopLevelComponent();
        }
        window->setContentNonOwned (s->component.get(), true);
        window->setUsingNativeTitleBar (true);
        window->setResizable (false, false);
        window->centreWithSize (dialogWidth, dialogHeight);
        window->setVisible (true);
        window->toFront (true);
    });
    if (! await (shown))
        return abandon();

    while (! s->answerArrived.wait (waitSliceMs))
        if (stopRequested())
            return abandon();

    if (s->answer.load (std::memory_order_acquire) == ImportProjectsWithSamplesComponent::accepted)
        result = s->selection;

    auto closed = callOnMessageThreadAwaitable ([s] { s->close(); });
    if (! await (closed))
        return abandon();
    session.reset();
}
