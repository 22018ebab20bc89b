/*
 * Drives a real AudioPreviewComponent from the outside and checks what it loads, plays, shows and
 * draws. Tests put a file into the shared selection, the component loads it, and simulated clicks
 * or the auto-preview toggle start playback into a silent device whose recording the tests read
 * back. Loading is checked straight after a selection, while sound and most state changes arrive
 * from other threads or later messages and are polled with pumpUntil. The page's property trees
 * stand between test and component for hiding the page and for aborting. A last test uses the
 * machine's own devices, to cover the case where none opens.
 */
#include <gtest/gtest.h>

#include "explorers/computer_file_browser_component.h"
#include "jobs/private_temp_folder.h"
#include "pages/audio_preview_component.h"
#include "state/identifiers.h"
#include "testing/audio_fixtures.h"
#include "testing/message_pump.h"
#include "testing/recording_facade.h"
#include "testing/silent_audio_device.h"
#include "testing/stuck_fifo_reader.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/modal_answers.h"
#include "testing/ui/snapshot_folder.h"
#include "ui/hue_palette.h"

#include <cmath>
#include <thread>

namespace
{
using ferrin::testing::pumpUntil;

// Not zero, so that sound can be told from silence, and below full scale, so that a gain shows in
// the samples: 0.5 comes out as about 0.394 at slider value 100 and as 0.5 at 127.
constexpr float level = 0.5f;

// Holds what the preview is given by reference, and the preview itself. Members declared earlier
// outlive the later ones, so the temporary folder is removed after the preview that reads files
// from it.
class AudioPreview : public ferrin::testing::LookAndFeelTest
{
protected:
    AudioPreview()
    {
        auto type = std::make_unique<ferrin::testing::SilentAudioDeviceType>();
        // The plain pointer is taken before the move, because the device manager owns the type
        // from then on. It stays usable as long as deviceManager does.
        silent = type.get();
        deviceManager.addAudioDeviceType (std::move (type));
        formats.registerBasicFormats();
        // Set before the preview is built, so that it starts on a visible page: a hidden Explore
        // page stops playback.
        currentPage.setProperty (IDs::showExplore, true, nullptr);
        preview = std::make_unique<AudioPreviewComponent> (deviceManager, formats, audioPreview, currentPage, selection);
        preview->setBounds (0, 0, 900, 110);
    }

    ~AudioPreview() override
    {
        // The mouse was made on the preview, so it goes first. The preview goes next, while the
        // device manager, formats, trees and selection it was given are still there.
        mouse.reset();
        preview.reset();
    }

    // A mono WAV at 44100 Hz of a constant level.
    juce::File wav (const juce::String& name, int frames = 88200, int channels = 1)
    {
        // The name may be a relative path such as "takes/take 00.wav". At 44100 Hz the default
        // 88200 frames last two seconds; tests that must catch the preview while it plays ask for
        // 441000, which is ten.
        auto file = folder->getFolder().getChildFile (name);
        ferrin::testing::writeWavFile (file, ferrin::testing::makeAudio (channels, frames, [] (int, int) { return level; }), 44100.0, 16);
        return file;
    }

    void select (const juce::File& file, const juce::String& side = "L")
    {
        // Goes the same way as a choice in a file browser: through the shared selection, not
        // through a call on the preview. Callers check the result without running the message loop
        // in between, so the load has to happen within this call.
        selection.setSelectedFile ({ side, file.getFileName(), file.getParentDirectory().getFullPathName(), 1 });
    }

    ferrin::testing::DesktopMouse& shown()
    {
        // Made on first use and then kept, so a test that never clicks gets no mouse and the
        // clicks of one test share the same one.
        if (mouse == nullptr)
            mouse = std::make_unique<ferrin::testing::DesktopMouse> (*preview);
        return *mouse;
    }

    void click (juce::Component& child, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        // Without the wait, two clicks close together could count as a double click. The child's
        // centre is converted because the mouse works in the preview's coordinates.
        shown().waitOutDoubleClickTime();
        shown().click (preview->getLocalPoint (&child, child.getLocalBounds().getCentre()), buttons);
    }

    // The recorded output from the first sound on, once at least `count` samples of sound are there.
    std::vector<float> soundOnceRecorded (size_t count)
    {
        std::vector<float> sound;
        // Leading zeros are dropped only until the first sound. After that whole blocks are
        // appended, zeros included, so a gap in playback stays visible to the caller. If the wait
        // runs out, the result is shorter than count, and the caller has to check its size.
        pumpUntil ([&] {
            const auto block = silent->recording.take();
            const auto first = std::find_if (block.begin(), block.end(), [] (float s) { return s != 0.0f; });
            if (sound.empty())
                sound.assign (first, block.end());
            else
                sound.insert (sound.end(), block.begin(), block.end());
            return sound.size() >= count;
        });
        return sound;
    }

    bool everyBlockSilent()
    {
        // Clearing drops sound from before the call, and the wait lets new blocks come in. An
        // empty recording gives false, so a device that delivers nothing is not taken for a silent
        // one.
        const auto start = silent->recording.blocks();
        silent->recording.clear();
        pumpUntil ([&] { return silent->recording.blocks() >= start + 4; });
        const auto block = silent->recording.take();
        return ! block.empty() && std::all_of (block.begin(), block.end(), [] (float s) { return s == 0.0f; });
    }

    std::unique_ptr<PrivateTempFolder> folder = PrivateTempFolder::create (juce::File::getSpecialLocation (juce::File::tempDirectory));
    juce::AudioDeviceManager deviceManager;
    ferrin::testing::SilentAudioDeviceType* silent = nullptr;
    juce::AudioFormatManager formats;
    juce::ValueTree audioPreview { IDs::AUDIOPREVIEW };
    juce::ValueTree currentPage { IDs::CURRENTPAGE };
    LastSelectedFile selection;
    std::unique_ptr<AudioPreviewComponent> preview;
    std::unique_ptr<ferrin::testing::DesktopMouse> mouse;
};

TEST_F (AudioPreview, PlaysAtTheSliderGainFromTheFirstBlockAndStopsOnClicks)
{
    // The fixture only registers the device type and never opens a device, so a current one here
    // shows that building the preview opened it.
    ASSERT_NE (deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (everyBlockSilent());
    EXPECT_FALSE (preview->getPlayButton().isEnabled());

    select (wav ("kick.wav", 441000));
    ASSERT_TRUE (preview->isLoaded());
    EXPECT_EQ (preview->getLoadedName(), "kick.wav");
    EXPECT_TRUE (preview->getPlayButton().isEnabled());
    EXPECT_EQ (preview->getInfoLabel().getText(), "File: kick.wav\nLen: 441000 smp\nBitDepth: 16bit          \nChannels: Mono\nSampleRate: 44.1kHz");
    EXPECT_TRUE (everyBlockSilent()); // loaded, not started

    click (preview->getPlayButton());
    // The slider has not been touched, so 0.5 * 100 / 127, about 0.394, is expected from the
    // second sample on. A fade-in or a first block at another gain would fail the comparison.
    const auto sound = soundOnceRecorded (2048);
    ASSERT_GE (sound.size(), 2048u);
    // The resampler's first output sample leans on silence before the file; the rest is the file at 100/127.
    for (size_t i = 1; i < 2048; ++i)
        ASSERT_NEAR (sound[i], level * 100.0f / 127.0f, 1.0e-3f) << i;
    EXPECT_TRUE (pumpUntil ([&] { return preview->getState() == AudioPreviewComponent::State::playing; }));
    EXPECT_TRUE (pumpUntil ([&] { return preview->getPlayPosition() > 0.1; }));

    // Dragging the slider past its right end sets 127: full gain.
    auto& slider = preview->getVolumeSlider().slider;
    shown().waitOutDoubleClickTime();
    shown().press (preview->getLocalPoint (&slider, juce::Point<int> (20, slider.getHeight() / 2)));
    shown().move (preview->getLocalPoint (&slider, juce::Point<int> (slider.getWidth() + 200, slider.getHeight() / 2)));
    shown().release (preview->getLocalPoint (&slider, juce::Point<int> (slider.getWidth() + 200, slider.getHeight() / 2)));
    EXPECT_EQ (slider.getValue(), 127.0);
    EXPECT_EQ (preview->getVolume(), 1.0f);
    // Drops what was recorded at the old gain, so the wait below looks only at blocks from after
    // the drag.
    silent->recording.clear();
    float last = 0.0f;
    // Only the newest sample of what was taken is compared, since earlier ones may still come from
    // before the gain settled at 0.5. The value is also kept outside the lambda for the failure
    // message.
    EXPECT_TRUE (pumpUntil ([&] {
        const auto block = silent->recording.take();
        if (! block.empty())
            last = block.back();
        return ! block.empty() && std::abs (block.back() - level) < 1.0e-3f;
    })) << last
        << " playing " << preview->isPlaying() << " at " << preview->getPlayPosition();

    // The same button that started playback now stops it. The file stays loaded, so it could be
    // played again.
    click (preview->getPlayButton());
    EXPECT_TRUE (pumpUntil ([&] { return preview->getState() == AudioPreviewComponent::State::stopped; }));
    EXPECT_FALSE (preview->isPlaying());
    EXPECT_TRUE (everyBlockSilent());
    EXPECT_TRUE (preview->isLoaded());
}

TEST_F (AudioPreview, ChoosesWhatToLoadByName)
{
    const auto first = wav ("a.wav");
    auto otherFolder = folder->getFolder().getChildFile ("other");
    otherFolder.createDirectory();
    auto sameName = otherFolder.getChildFile ("a.wav");
    // Differs from the first a.wav in channels, length, rate and bit depth, so the info text tells
    // which of the two is loaded: "Mono" can only be the first.
    ferrin::testing::writeWavFile (sameName, ferrin::testing::makeAudio (2, 100, [] (int, int) { return 0.1f; }), 48000.0, 24);

    select (first);
    ASSERT_EQ (preview->getLoadedName(), "a.wav");
    select (sameName); // same name in another folder: not reloaded
    EXPECT_TRUE (preview->getInfoLabel().getText().contains ("Mono"));

    select (wav ("device.wav"), "R"); // device entries are never previewed
    EXPECT_EQ (preview->getLoadedName(), "a.wav");

    // "Unload sample" from the right-click menu; the same file is then ignored until another one loaded.
    ferrin::testing::ModalAnswers answers;
    // The answer is queued before the click because the menu opens, and is answered, while the
    // click is being handled. Answer 1 picks its single entry.
    answers.queueMenu (1);
    click (*preview, juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (answers.menus.size(), 1u);
    EXPECT_EQ (answers.menus[0], juce::StringArray { "Unload sample" });
    EXPECT_FALSE (preview->isLoaded());
    EXPECT_EQ (preview->getLoadedName(), "");
    EXPECT_EQ (preview->getInfoLabel().getText(), "");
    EXPECT_FALSE (preview->getPlayButton().isEnabled());
    // The selection last held device.wav, so this is a real change of selection, and it is the
    // preview that turns the file down.
    select (first);
    EXPECT_FALSE (preview->isLoaded());
    select (wav ("b.wav"));
    select (first);
    EXPECT_EQ (preview->getLoadedName(), "a.wav");
}

// Counts what the shared selection publishes.
struct SelectionCount : LastSelectedFile::Listener
{
    void lastSelectedFileChanged (const SelectedFileInfo&) override { ++published; }
    int published = 0;
};

// Ctrl+A in a computer folder opened every selected file for the preview, one after another on the
// message thread (5 s for 50,000 files): a selection of many now publishes once, and the preview
// opens a file only when it is the one selected.
TEST_F (AudioPreview, SelectingManyFilesInTheBrowserOpensNone)
{
    constexpr int count = 40;
    // A folder of takes alone: the private folder also holds its run's record.
    const auto takes = folder->getFolder().getChildFile ("takes");
    ASSERT_TRUE (takes.createDirectory().wasOk());
    // Two-digit numbers make the order by name the same as the order by number, which the checks
    // below need: row 3 is "take 03.wav" and the last row is "take 39.wav".
    for (int i = 0; i < count; ++i)
        wav ("takes/take " + juce::String (i).paddedLeft ('0', 2) + ".wav", 100);
    juce::ValueTree column { IDs::COLUMN }, explore { IDs::EXPLORE };
    explore.setProperty (IDs::dataSource, 1, nullptr);
    ferrin::testing::RecordingFacade api;
    ComputerFileBrowserComponent browser (ComputerFileBrowserComponent::columnFlags, takes, nullptr, nullptr, "1", 1, column,
                                          audioPreview, api, explore, selection);
    browser.setSize (640, 400);
    auto& table = browser.getTable();
    // The folder is listed in the background. Selecting all before the listing is complete would
    // catch only the rows present by then.
    ASSERT_TRUE (pumpUntil ([&] { return ! browser.getListing().isStillLoading() && table.getShownRowCount() == count; }));
    SelectionCount published;
    // Added only now, so that nothing published while the browser was set up is counted.
    selection.addListener (&published);

    // The key goes straight to the table, so the test needs no keyboard focus. The command
    // modifier is Ctrl on Windows and Linux and Cmd on macOS.
    table.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (table.getNumSelectedRows(), count);
    EXPECT_EQ (published.published, 1);
    EXPECT_EQ (selection.getCurrent().name, "take 39.wav");
    EXPECT_FALSE (preview->isLoaded());

    // Selecting a row this way deselects the others, which leaves a single file, and that one the
    // preview does open.
    table.selectRow (3);
    EXPECT_EQ (preview->getLoadedName(), "take 03.wav");
    // The counter is a local while the selection belongs to the fixture, so it must be taken off
    // the list before it goes out of scope.
    selection.removeListener (&published);
}

TEST_F (AudioPreview, AutoPreviewRestartsOnEveryNewFile)
{
    click (preview->getAutoPreviewToggle());
    ASSERT_TRUE (preview->getAutoPreviewToggle().getToggleState());

    select (wav ("one.wav", 441000));
    // The first file has to be past 0.2 before the switch. Otherwise a position below 0.2
    // afterwards would not show that the second file started from its beginning.
    ASSERT_TRUE (pumpUntil ([&] { return preview->getPlayPosition() > 0.2; }));
    const auto two = wav ("two.wav", 441000);
    select (two);
    EXPECT_TRUE (preview->isPlaying());
    EXPECT_EQ (preview->getLoadedName(), "two.wav");
    // From its beginning: the position falls back below where the first file was.
    EXPECT_TRUE (pumpUntil ([&] { return preview->getPlayPosition() < 0.2; }));
    EXPECT_TRUE (pumpUntil ([&] { return preview->getState() == AudioPreviewComponent::State::playing; }));
}

TEST_F (AudioPreview, AbortedReleasesTheFileAndReadsFalseAgain)
{
    // Copies of a ValueTree share the same data but keep their own listeners, so this handle
    // stands for another part of the program that watches the same tree.
    juce::ValueTree otherHandle = audioPreview;
    struct Counter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        int changes = 0;
    } other;
    otherHandle.addListener (&other);

    const auto file = wav ("held.wav");
    select (file);
    ASSERT_TRUE (preview->isLoaded());
    // Tree listeners are called inside setProperty, so by the time it returns the preview has let
    // go of the file and set the property back to false. That second write is what lets a later
    // abort count as a change again.
    audioPreview.setProperty (IDs::aborted, true, nullptr);
    EXPECT_FALSE (preview->isLoaded());
    EXPECT_FALSE (static_cast<bool> (audioPreview.getProperty (IDs::aborted)));
    EXPECT_EQ (other.changes, 2); // set and reset: other listeners are told
    // On Windows a file that is still held open cannot be deleted, so there this shows that the
    // reader is gone.
    EXPECT_TRUE (file.deleteFile());
    otherHandle.removeListener (&other);
}

TEST_F (AudioPreview, HidingTheExplorePageStopsPlaybackAndKeepsTheFile)
{
    click (preview->getAutoPreviewToggle());
    select (wav ("long.wav", 441000));
    ASSERT_TRUE (pumpUntil ([&] { return preview->getState() == AudioPreviewComponent::State::playing; }));

    // Only the page's property changes, with no call on the preview, which has to notice it by
    // listening to the tree.
    currentPage.setProperty (IDs::showExplore, false, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return preview->getState() == AudioPreviewComponent::State::stopped; }));
    EXPECT_FALSE (preview->isPlaying());
    EXPECT_TRUE (preview->isLoaded());
}

TEST_F (AudioPreview, EmptyAndBrokenFiles)
{
    const auto empty = wav ("empty.wav", 0);
    select (empty);
    ASSERT_TRUE (preview->isLoaded());
    EXPECT_TRUE (preview->getInfoLabel().getText().contains ("Len: 0 smp"));
    // With no frames there is nothing to play, so the preview must come to rest as stopped by
    // itself, with no second click.
    click (preview->getPlayButton());
    EXPECT_TRUE (pumpUntil ([&] { return preview->getState() == AudioPreviewComponent::State::stopped; }));
    const auto image = ferrin::testing::paintComponent (*preview); // the playhead of a file without length
    EXPECT_TRUE (image.isValid());

    auto corrupt = folder->getFolder().getChildFile ("corrupt.wav");
    corrupt.replaceWithText ("RIFF\x10\x00\x00\x00WAVEjunkjunkjunk");
    select (corrupt);
    EXPECT_EQ (preview->getLoadedName(), "empty.wav"); // the previous file stays

    // A FIFO named like audio is never opened: the open would wait for a writer, and the window with it.
    ferrin::testing::StuckFifoReader fifo (folder->getFolder().getChildFile ("pipe.wav"));
    // Checked first because without a FIFO in place the selection below would prove nothing about
    // waiting on one.
    ASSERT_TRUE (fifo.wasMade());
    select (folder->getFolder().getChildFile ("pipe.wav"));
    EXPECT_FALSE (fifo.hadToRelease()) << "the preview waited on the FIFO";
    EXPECT_EQ (preview->getLoadedName(), "empty.wav");
}

TEST_F (AudioPreview, LoadsWhileTheAudioThreadPlays)
{
    click (preview->getAutoPreviewToggle());
    // The files differ in channels and length, so each load changes what the audio thread reads.
    // The last holds 100 frames, about 2 ms, and can run out before the next selection.
    const juce::File files[] { wav ("x.wav", 4410, 2), wav ("y.wav", 44100), wav ("z.wav", 100) };
    for (int i = 0; i < 30; ++i)
    {
        // Rounds 0, 7, 14, 21 and 28 also unload. The next round picks a different file, so it is
        // not turned down as the one just unloaded. The slider runs from 0 to 116, within its
        // range of 127.
        select (files[i % 3]);
        preview->getVolumeSlider().setValue (i * 4, juce::sendNotificationSync);
        if (i % 7 == 0)
            preview->unloadSample();
        ferrin::testing::pumpUntil ([] { return true; }, 5);
    }
    // No sound is compared here. The test is that the loop gets through without a crash or a
    // deadlock, and that the device is still being served.
    EXPECT_TRUE (pumpUntil ([&] { return silent->recording.blocks() > 10; }));
}

TEST_F (AudioPreview, DrawsTheLoadedWaveformWithItsPlayhead)
{
    auto empty = ferrin::testing::paintComponent (*preview);
    const auto stripColour = preview->findColour (0x2000100);
    // Taken before anything is loaded, so waveform pixels found later must come from the file. The
    // area starts at x 340 and reaches the right edge, 340 + 560 = 900.
    EXPECT_TRUE (ferrin::testing::isUniform (empty, { 340, 8, 560, 10 }, stripColour));

    auto file = folder->getFolder().getChildFile ("sine.wav");
    // The amplitude grows from 0 to 0.8 over one second, so the drawing's direction can be seen.
    // The channels run at about 14 Hz and 35 Hz, which makes them easy to tell apart in the
    // snapshot.
    ferrin::testing::writeWavFile (file, ferrin::testing::makeAudio (2, 44100, [] (int c, int i) { return 0.8f * std::sin (static_cast<float> (i) * (c == 0 ? 0.002f : 0.005f)) * static_cast<float> (i) / 44100.0f; }), 44100.0, 16);
    select (file);
    ASSERT_TRUE (pumpUntil ([&] { return preview->isLoaded() && ! preview->getInfoLabel().getText().isEmpty(); }));
    const auto& palette = huePaletteFor (*preview, 6);
    juce::Image image;
    // The thumbnail reads the file on its own thread.
    EXPECT_TRUE (pumpUntil ([&] {
        // Painted again on each try, because an image keeps only what the thumbnail had read by
        // then. It is declared outside the lambda so that the checks below use the painting that
        // passed.
        image = ferrin::testing::paintComponent (*preview);
        return ferrin::testing::countPixels (image, { 340, 8, 560, 102 }, juce::Colour (palette.bright), 8) > 500;
    }));
    // The file starts at amplitude 0, so near the left edge the waveform stays away from the top
    // and the strip's own background shows here.
    EXPECT_TRUE (ferrin::testing::coloursMatch (ferrin::testing::pixelAt (image, 341, 10), juce::Colour (0xff1e1e1e)));
    // As the page shows it: on the panel's background.
    juce::Image onPanel (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    {
        // The inner block ends the Graphics before the image is saved, so its drawing is complete
        // by then.
        juce::Graphics g (onPanel);
        g.fillAll (stripColour);
        g.drawImageAt (image, 0, 0);
    }
    ferrin::testing::saveSnapshot (onPanel, "audio_preview");
}
} // namespace

namespace
{
// The machine's own devices: without a sound card none opens, and the preview stays silent.
TEST (AudioPreviewWithoutSoundCard, LoadsButNeverHoldsTheWindowToPlay)
{
    // Declared first, so it is in place before the preview is built and is taken down only after
    // the preview is gone.
    ferrin::testing::ScopedNorvaneLookAndFeel lookAndFeel;
    juce::AudioDeviceManager deviceManager;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::ValueTree audioPreview { IDs::AUDIOPREVIEW }, currentPage { IDs::CURRENTPAGE };
    currentPage.setProperty (IDs::showExplore, true, nullptr);
    LastSelectedFile selection;
    AudioPreviewComponent preview (deviceManager, formats, audioPreview, currentPage, selection);
    // Asked only after the preview is built, since nothing before that opens a device. With a
    // sound card the button would start real playback, and the checks below would not apply.
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        GTEST_SKIP() << "this machine has a sound card";

    auto folder = PrivateTempFolder::create (juce::File::getSpecialLocation (juce::File::tempDirectory));
    const auto file = folder->getFolder().getChildFile ("quiet.wav");
    ferrin::testing::writeWavFile (file, ferrin::testing::makeAudio (1, 4410, [] (int, int) { return 0.5f; }), 44100.0, 16);
    selection.setSelectedFile ({ "L", "quiet.wav", folder->getFolder().getFullPathName(), 1 });
    ASSERT_TRUE (preview.isLoaded());

    // A transport started here would never be pulled, and the next stop would wait for it.
    preview.buttonClicked (&preview.getPlayButton());
    // Checked without running the message loop: the click handler itself must decline to start,
    // and not start and stop again later.
    EXPECT_FALSE (preview.isPlaying());
    EXPECT_EQ (preview.getState(), AudioPreviewComponent::State::stopped);
    // The button follows whether a file is loaded, not whether a device is there, so it stays
    // enabled although the click had no effect.
    EXPECT_TRUE (preview.getPlayButton().isEnabled());
}
} // namespace
