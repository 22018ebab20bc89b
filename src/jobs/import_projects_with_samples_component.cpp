/*
 * Asks in a two-page dialog which samples of a project or similar container go to the device, and
 * where. The constructor looks the samples up on the device by hash and size, which fills the rows
 * of the list; the buttons then change only the rows' selection and destinations. Choices are also
 * written to stored flags, from which the constructor and applyRememberedChoice set up the
 * controls. OK and Cancel both end in answer, which lets just the first decision through to
 * onAnswer. Everything here belongs on the message thread.
 */
#include "jobs/import_projects_with_samples_component.h"

#include <chrono>
#include <limits>

#include "base/log.h"
#include "base/thread_checks.h"
#include "base/visible_name.h"
#include "device_api/rpc_device_ifc.h"
#include "jobs/import_choices.h"
#include "jobs/keyboard_focus_ring_maker.h"

namespace
{
const juce::Colour background { 0xff1e1e1e };
const juce::Colour textColour { 0xfff0f0f0 };

juce::String utf8 (const std::string& text)
{
    return archiveText (text);
}
} // namespace

//==============================================================================
ImportProjectsWithSamplesComponent::RadioButton::RadioButton (const juce::String& buttonText) : juce::Button ("RadioButton")
{
    setButtonText (buttonText);
}

void ImportProjectsWithSamplesComponent::RadioButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // The marker gets a column of at most 16 pixels and the text starts after it. At full width
    // the 9-pixel circle begins at (16 - 9) / 2 = 3 and the 5-pixel dot at (16 - 5) / 2 = 5, so
    // the dot sits centred inside the circle.
    const int m = std::min (getWidth(), 16);
    g.setColour (textColour);
    g.drawText (getButtonText(), m, 0, getWidth() - m, getHeight(), juce::Justification::centredLeft, true);
    g.drawEllipse (juce::Rectangle<int> ((m - 9) / 2, (getHeight() - 9) / 2, 9, 9).toFloat(), 1.0f);
    const auto dot = juce::Rectangle<int> ((m - 5) / 2, (getHeight() - 5) / 2, 5, 5).toFloat();
    if (getToggleState())
        g.fillEllipse (dot);
    else if (highlighted)
    {
        g.setColour (juce::Colour (0xffa0a0a0));
        g.fillEllipse (dot);
    }
}

bool ImportProjectsWithSamplesComponent::RadioButton::keyPressed (const juce::KeyPress& key)
{
    // A choice is made by space or the arrows; Return goes on to the dialog's default button.
    if (key.isKeyCode (juce::KeyPress::returnKey))
        return false;
    return juce::Button::keyPressed (key);
}

//==============================================================================
ImportProjectsWithSamplesComponent::ImportProjectsWithSamplesComponent (DeviceCollectionIfc& devices, int targetIndex,
                                                                        const norvane::cloud::model::Container& container)
    : samplesList ((utf8 (container.FileType) + "s").toLowerCase()),
      registry (devices),
      deviceIndex (targetIndex),
      offersApplyToAll (multipleFilesDropped.load())
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    for (auto* label : { &questionLabel, &countLabel, &missingLabel, &nameLabel })
        label->setColour (juce::Label::textColourId, textColour);

    addAndMakeVisible (nameLabel);
    okButton.onClick = [this] { accept (getSelectedSamples()); };
    cancelButton.onClick = [this] { cancel(); };
    nextButton.onClick = [this] { showPage (1); };
    backButton.onClick = [this] { showPage (0); };
    for (auto* button : { &okButton, &cancelButton, &nextButton, &backButton })
        addAndMakeVisible (*button);

    addAndMakeVisible (samplePathButton);
    // Set without notification, so that showing the stored choice does not run the click handler.
    samplePathButton.setToggleState (importToSamplePaths.load(), juce::dontSendNotification);
    samplePathButton.onClick = [this] {
        importToSamplePaths = samplePathButton.getToggleState();
        // The list keeps its own copy of the flag, and destinations depend on it, so the copy must
        // change before they are recomputed.
        samplesList.useSamplePaths = samplePathButton.getToggleState();
        recomputeDestinations();
    };

    addAndMakeVisible (questionLabel);
    addAndMakeVisible (countLabel);
    addAndMakeVisible (missingLabel);
    for (auto* radio : { &onlyMissingButton, &allSamplesButton })
    {
        addAndMakeVisible (*radio);
        // The shared group id makes the two buttons exclude each other; this works only while both
        // have the same parent.
        radio->setRadioGroupId (1);
        radio->setClickingTogglesState (true);
    }
    onlyMissingButton.onClick = [this] {
        importOnlyMissingSamples = true;
        samplesList.selectMissingSamples();
    };
    allSamplesButton.onClick = [this] {
        importOnlyMissingSamples = false;
        samplesList.selectAllSamples();
    };

    addChildComponent (applyToAllButton);
    // When it is not offered, the button stays hidden for good: controlsOfPage leaves it out, so
    // resized never shows it.
    applyToAllButton.setVisible (offersApplyToAll);
    applyToAllButton.onClick = [this] { importApplyToAll = applyToAllButton.getToggleState(); };

    addAndMakeVisible (samplesList);
    // Has to come before the selection below, which works on the rows that this call creates.
    loadContainer (container);

    allSamplesButton.setToggleState (! importOnlyMissingSamples.load(), juce::dontSendNotification);
    onlyMissingButton.setToggleState (importOnlyMissingSamples.load(), juce::dontSendNotification);
    applyToAllButton.setToggleState (importApplyToAll.load(), juce::dontSendNotification);
    // The toggle states above were set silently, so the matching selection has to be made here by
    // hand.
    if (importOnlyMissingSamples)
        samplesList.selectMissingSamples();
    else
        samplesList.selectAllSamples();
    // loadContainer worked out the destinations before this flag was set, hence the second
    // computation.
    samplesList.useSamplePaths = importToSamplePaths.load();
    recomputeDestinations();
    lookAndFeelChanged();
    // The first resize also hides the controls of the page not in view, which addAndMakeVisible
    // had made visible.
    setSize (500, 340);
}

ImportProjectsWithSamplesComponent::~ImportProjectsWithSamplesComponent() = default;

void ImportProjectsWithSamplesComponent::recomputeDestinations()
{
    samplesList.refreshDestinations();
    samplesList.updateContent();
    samplesList.repaint();
}

void ImportProjectsWithSamplesComponent::loadContainer (const norvane::cloud::model::Container& container)
{
    // Without a format version there is no container to describe, so labels and rows stay
    // untouched.
    if (container.FormatVersion.empty())
        return;

    const auto fileType = utf8 (container.FileType);
    nameLabel.setText (fileType + " Name: " + visibleName (utf8 (container.Payload)), juce::dontSendNotification);
    // Must be set before lookUpSamples, which builds each row's destination from this folder.
    samplesList.folder = "/" + toDevicePathComponent (utf8 (container.Payload)) + "/";
    recomputeDestinations();

    if (! container.Samples.has_value() || deviceIndex == 0)
        return;
    countLabel.setText (juce::String (container.Samples->size()) + " samples are included in the " + fileType.toLowerCase() + ".",
                        juce::dontSendNotification);
    lookUpSamples (*container.Samples);
}

// Builds one row per sample, in the container's order, and waits for the device's answers one at a
// time. This blocks the message thread, so the whole loop shares one time budget. A sample whose
// lookup fails, times out or is skipped still gets a row and counts as missing.
void ImportProjectsWithSamplesComponent::lookUpSamples (const std::vector<norvane::cloud::model::Sample>& samples)
{
    // The locked pointer keeps the device alive for the whole loop. If the device is gone, the
    // rows are left as they are and no missing count is shown.
    auto device = registry.getDevice (deviceIndex).lock();
    if (device == nullptr)
    {
        missingLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    samplesList.rows.clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (lookupBudgetMs);
    int missing = 0;
    for (const auto& sample : samples)
    {
        SampleRow row;
        row.fileName = utf8 (sample.FileName);
        row.hash = sample.Hash;
        row.size = sample.FileSize;
        const auto hash = norvane::cloud::model::parseSampleHash (sample.Hash);
        // A size the device's 32-bit field cannot hold, or a hash that is no number, names no sample there.
        if (hash.has_value() && sample.FileSize >= 0 && sample.FileSize <= std::numeric_limits<uint32_t>::max())
        {
            const auto left = deadline - std::chrono::steady_clock::now();
            // A lookup waits for its own limit or for what is left of the budget, whichever is
            // shorter. With 200 ms left and a longer lookup limit it waits 200 ms; after the
            // deadline the limit is negative, no request goes out, and the remaining samples pass
            // through quickly.
            const auto limit = std::min<std::chrono::steady_clock::duration> (left, std::chrono::milliseconds (lookupTimeoutMs));
            try
            {
                if (limit.count() > 0)
                {
                    auto answer = device->fsGetFileInfoFromHashAndSizeAsync (*hash, static_cast<uint32_t> (sample.FileSize));
                    if (answer.valid() && answer.wait_for (limit) == std::future_status::ready)
                    {
                        // get rethrows an error stored in the future. The handlers below sit
                        // inside the loop, so one failed lookup costs one sample and not the rest.
                        const auto info = answer.get();
                        row.presentOnDevice = info.ok != 0;
                        if (row.presentOnDevice)
                            row.devicePath = utf8 (info.path);
                    }
                    else
                    {
                        ferrin::log::error ("The device did not answer the lookup of sample {} in time", row.fileName);
                    }
                }
            }
            catch (const std::exception& e)
            {
                ferrin::log::error ("Couldn't look up sample {}: {}", row.fileName, e.what());
            }
            catch (...)
            {
                ferrin::log::error ("Couldn't look up sample {}", row.fileName);
            }
        }
        // Samples not confirmed on the device are preselected. Of three samples, one found, one
        // timed out and one with an unreadable hash, two are marked for import and counted as
        // missing.
        row.import = ! row.presentOnDevice;
        row.destination = sampleDestination (row, samplesList.useSamplePaths, samplesList.category, samplesList.folder);
        missing += row.presentOnDevice ? 0 : 1;
        samplesList.rows.push_back (std::move (row));
    }
    samplesList.updateContent();
    missingLabel.setText (juce::String (missing) + " of them are missing on your device.", juce::dontSendNotification);
}

std::vector<ImportProjectsWithSamplesComponent::SelectedSample> ImportProjectsWithSamplesComponent::getSelectedSamples() const
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    std::vector<SelectedSample> selected;
    // A negative size is raised to 0 before the cast; as an unsigned number, -1 would become an
    // enormous size.
    for (const auto& row : samplesList.rows)
        if (row.import)
            selected.push_back ({ row.destination, row.fileName, static_cast<uint64_t> (std::max<int64_t> (0, row.size)) });
    return selected;
}

// Brings an already built dialog in line with the stored flags, which may have changed since its
// construction. It updates the rows but does not answer; that takes a separate call to accept.
void ImportProjectsWithSamplesComponent::applyRememberedChoice()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    samplesList.useSamplePaths = importToSamplePaths.load();
    samplePathButton.setToggleState (samplesList.useSamplePaths, juce::dontSendNotification);
    recomputeDestinations();
    if (importOnlyMissingSamples)
        samplesList.selectMissingSamples();
    else
        samplesList.selectAllSamples();
}

void ImportProjectsWithSamplesComponent::accept (std::vector<SelectedSample> chosen)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    answer (accepted, std::move (chosen));
}

void ImportProjectsWithSamplesComponent::cancel()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // No list at all, unlike an accepted answer, whose list may be empty when no sample was
    // selected.
    answer (cancelled, std::nullopt);
}

void ImportProjectsWithSamplesComponent::answer (int code, std::optional<std::vector<SelectedSample>> chosen)
{
    // Only the first caller finds undecided here and stores its code. A later one, such as a
    // cancel after OK, returns without closing anything or calling onAnswer again.
    int expected = undecided;
    if (! result.compare_exchange_strong (expected, code))
        return;
    // Modal callbacks in JUCE follow later from the message loop, so the component still exists
    // when onAnswer runs. That call stays last because no member is touched after it.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (code == accepted ? 1 : 0);
    if (onAnswer)
        onAnswer (code, std::move (chosen));
}

void ImportProjectsWithSamplesComponent::lookAndFeelChanged()
{
    // The ring is made once and kept through later changes of look. A look and feel that is no
    // KeyboardFocusRingMaker, or that returns none, leaves the dialog without a ring until the
    // next change.
    if (focusRing != nullptr)
        return;
    if (auto* maker = dynamic_cast<KeyboardFocusRingMaker*> (&getLookAndFeel()))
        if ((focusRing = maker->createKeyboardFocusRing()) != nullptr)
            addAndMakeVisible (*focusRing);
}

void ImportProjectsWithSamplesComponent::showPage (int newPage)
{
    page = newPage;
    // The button that was pressed is hidden with its page: the focus goes to the new page's first
    // control (resized shows the new page before it hides the old one).
    resized();
}

// Decides what resized shows and hides: a control missing from both lists would keep its
// visibility and bounds when the page changes.
std::vector<juce::Component*> ImportProjectsWithSamplesComponent::controlsOfPage (int pageShown)
{
    if (pageShown == 0)
        return { &nameLabel, &questionLabel, &countLabel, &missingLabel, &onlyMissingButton, &allSamplesButton, &nextButton, &cancelButton };
    std::vector<juce::Component*> controls { &samplesList, &samplePathButton, &okButton, &backButton };
    if (offersApplyToAll)
        controls.push_back (&applyToAllButton);
    return controls;
}

bool ImportProjectsWithSamplesComponent::keyPressed (const juce::KeyPress& key)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Stays null when nothing has the focus or the focus lies outside this dialog; the space key
    // is then not handled here.
    auto* focusedButton = isParentOf (focused) ? dynamic_cast<juce::Button*> (focused) : nullptr;

    if (key.isKeyCode (juce::KeyPress::spaceKey) && focusedButton != nullptr)
    {
        focusedButton->triggerClick();
        return true;
    }

    const auto code = key.getKeyCode();
    const bool back = code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey;
    const bool forward = code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey;
    if ((back || forward) && (focused == &onlyMissingButton || focused == &allSamplesButton))
    {
        // Two choices: either arrow moves to the other one and chooses it, as a radio group does.
        auto& other = focused == &onlyMissingButton ? allSamplesButton : onlyMissingButton;
        // The focus moves first, so that the next arrow press starts from the button now chosen.
        other.grabKeyboardFocus();
        if (! other.getToggleState())
            other.triggerClick();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        // Return means Next on the first page and OK on the second. If that button is hidden or
        // disabled, the key is reported as unused and can travel on to the parent.
        auto& defaultButton = page == 0 ? nextButton : okButton;
        if (defaultButton.isShowing() && defaultButton.isEnabled())
        {
            defaultButton.triggerClick();
            return true;
        }
    }
    return false;
}

void ImportProjectsWithSamplesComponent::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void ImportProjectsWithSamplesComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // At the initial 500 by 340, cw is 484. The right-hand button then spans 356 to 488 and its
    // neighbour 216 to 348, leaving 8 pixels between them and 12 at the edge. The max calls keep
    // widths and heights from going negative in a very small window.
    const int cw = std::max (w - 16, 0);

    if (page == 0)
    {
        const int x = 40, width = std::max (cw - 32, 0);
        nameLabel.setBounds (x, 24, width, 16);
        questionLabel.setBounds (x, 72, width, 16);
        countLabel.setBounds (x, 88, width, 16);
        missingLabel.setBounds (x, 104, width, 16);
        onlyMissingButton.setBounds (x, 152, width, 20);
        allSamplesButton.setBounds (x, 172, width, 20);
        nextButton.setBounds (cw - 128, h - 36, 132, 24);
        cancelButton.setBounds (cw - 268, h - 36, 132, 24);
    }
    else
    {
        samplesList.setBounds (8, 8, cw, std::max (h - 88, 0));
        samplePathButton.setBounds (12, h - 64, std::min (std::max (cw - 8, 0), 400), 20);
        okButton.setBounds (cw - 128, h - 36, 132, 24);
        backButton.setBounds (cw - 268, h - 36, 132, 24);
        // Gives way when space is short: at cw 484 it has its full 132 pixels, at cw 324 only 36,
        // ending at 48, still 8 pixels before the Back button at 56.
        applyToAllButton.setBounds (12, h - 36, std::max (std::min (cw - 288, 132), 0), 24);
    }

    // Only the page in view is visible, so that Tab never stops on a control of the other one. The
    // new page stands in place before the old one hides: a focused control that hides hands the
    // focus to the first control of what is then shown.
    for (auto* control : controlsOfPage (page))
        control->setVisible (true);
    for (auto* control : controlsOfPage (1 - page))
    {
        control->setVisible (false);
        control->setBounds ({});
    }
}
