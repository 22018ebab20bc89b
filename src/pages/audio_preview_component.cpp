/*
 * Previews the selected audio file: draws its waveform, figures and playhead, and plays it through
 * the default output device. A selection notice opens the file and hands it to the transport and
 * the thumbnail; the button, the auto preview toggle and the transport's change messages then
 * drive changeState(). A timer refreshes the view during playback. The audio thread enters through
 * getNextAudioBlock() and shares loaded, volume and playPosition with the message thread, while
 * positionLock keeps rewinding apart from rendering.
 */
#include "pages/audio_preview_component.h"

#include "base/thread_checks.h"
#include "device_api/audio_file_reader.h"
#include "jobs/job_input_file.h"
#include "state/identifiers.h"
#include "ui/embedded_typefaces.h"
#include "ui/hue_palette.h"
#include "ui/icon_glyphs.h"
#include "ui/modal_prompts.h"

#include <cmath>

namespace
{
constexpr int staticPanelBackgroundColourId = 0x2000100;
constexpr int timerIntervalMs = 33;
} // namespace

AudioPreviewComponent::AudioPreviewComponent (juce::AudioDeviceManager& manager, juce::AudioFormatManager& formats,
                                              juce::ValueTree audioPreviewNode, juce::ValueTree currentPageNode,
                                              LastSelectedFile& selection)
    : deviceManager (manager),
      playButton (juce::String::charToString (IconGlyphs::play), [] (float height) { return getIconFontAwesome (height); }),
      formatManager (formats),
      audioPreview (std::move (audioPreviewNode)),
      currentPage (std::move (currentPageNode)),
      lastSelectedFile (selection)
{
    addAndMakeVisible (volumeSlider);
    volumeSlider.slider.addListener (this);
    // No notification, so sliderValueChanged() does not run; selectedFileChanged() reads the
    // slider itself when it loads a file. 100 of 127 is a gain of about 0.79.
    volumeSlider.setValue (100, juce::dontSendNotification);
    volumeSlider.setHue (6);

    addAndMakeVisible (playButton);
    playButton.addListener (this);
    playButton.setColour (FontButton::backgroundColourId, juce::Colours::transparentBlack);
    playButton.setColour (FontButton::backgroundOnColourId, juce::Colours::transparentBlack);
    playButton.setOpaque (false);
    playButton.setEnabled (false);
    playButton.setTooltip ("No sample loaded");

    addAndMakeVisible (infoLabel);
    infoLabel.setJustificationType (juce::Justification (17));
    addAndMakeVisible (autoPreviewLabel);
    addAndMakeVisible (autoPreviewToggle);
    autoPreviewToggle.setTooltip ("When checked auto plays the selected sample.");

    transportSource.addChangeListener (this);
    thumbnail.addChangeListener (this);
    audioPreview.addListener (this);
    lastSelectedFile.addListener (this);

    // Without a sound card this fails and the preview stays silent.
    deviceManager.initialiseWithDefaultDevices (0, 2);
    deviceManager.addAudioCallback (&player);
    player.setSource (this);

    setHue (6);
}

// The order matters. The change listeners go before the transport is stopped, so that its message
// finds no one here. The stop comes while the device still pulls the transport, since stop() waits
// for the audio thread. Only then is the player detached, and after that the transport lets go of
// the reader source.
AudioPreviewComponent::~AudioPreviewComponent()
{
    loaded = false;
    lastSelectedFile.removeListener (this);
    transportSource.removeChangeListener (this);
    thumbnail.removeChangeListener (this);
    audioPreview.removeListener (this);
    transportSource.stop();
    stopTimer();
    player.setSource (nullptr);
    deviceManager.removeAudioCallback (&player);
    deviceManager.closeAudioDevice();
    transportSource.setSource (nullptr);
    volumeSlider.slider.removeListener (this);
    playButton.removeListener (this);
}

void AudioPreviewComponent::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        return;
    juce::PopupMenu menu;
    menu.addItem (1, "Unload sample");
    if (ModalPrompts::showMenu (menu) == 1)
        unloadSample();
}

void AudioPreviewComponent::paint (juce::Graphics& g)
{
    const juce::Rectangle<int> area (340, 8, getWidth() - 340, getHeight() - 8);

    if (thumbnail.getNumChannels() == 0)
    {
        g.setColour (findColour (staticPanelBackgroundColourId));
        g.fillRect (area);
        g.setColour (findColour (SmallLabel::textColourId));
        g.drawFittedText ("No File Loaded", area, juce::Justification (36), 5, 1.0f);
        return;
    }

    const auto& palette = huePaletteFor (*this, hue);
    g.setColour (juce::Colour (palette.dark));
    g.fillRect (area);
    g.setColour (juce::Colour (palette.bright));
    thumbnail.drawChannels (g, area, 0.0, thumbnail.getTotalLength(), 1.0f);

    // A file of no length keeps the playhead at the start.
    const auto length = thumbnail.getTotalLength();
    // Both are in seconds: 3 s into a 12 s file gives 0.25, which in an area 400 wide puts the
    // playhead at 340 + 100 = 440.
    const auto fraction = length > 0.0 ? playPosition.load() / length : 0.0;
    const auto x = area.getX() + juce::roundToInt (fraction * area.getWidth());
    g.setColour (juce::Colour (0xff1e1e1e));
    g.fillRect (x, area.getY(), 3, area.getHeight());
}

// Shares out at most 400 pixels from left to right, each part taking no more than is left, so no
// width goes negative: at width 100 the button takes 28, the label 72, the toggle and slider
// nothing.
void AudioPreviewComponent::resized()
{
    const auto h = juce::jmax (getHeight() - 6, 0);
    const auto s = juce::jmin (h, 28);
    const auto w = juce::jmin (getWidth(), 400);

    const auto buttonWidth = juce::jmin (w, 28);
    playButton.setBounds (-5, 6, buttonWidth, s);

    auto rest = w - buttonWidth;
    const auto labelWidth = juce::jmin (rest, 80);
    autoPreviewLabel.setBounds (buttonWidth - 5, 6, labelWidth, s);
    rest -= labelWidth;

    const auto toggleSpace = juce::jmin (rest, 40);
    autoPreviewToggle.setBounds (autoPreviewLabel.getRight(), 10, juce::jmax (toggleSpace - 8, 0), juce::jmax (s - 8, 0));
    rest -= toggleSpace;

    // At full width the slider spans 143 to 339, just short of the waveform, which paint() starts
    // at 340.
    volumeSlider.setBounds (autoPreviewLabel.getRight() + toggleSpace, 6, juce::jmax (juce::jmin (rest, 240) - 44, 0), s);
    infoLabel.setBounds (2, s + 8, juce::jmax (w - juce::jmin (w, 64) - 4, 0), juce::jmax (h - s - 4, 0));
}

// starting and stopping are requests; playing, and normally stopped, are set when the transport's
// change message confirms them. Asking for the present state does nothing, so a repeated message
// has no effect.
void AudioPreviewComponent::changeState (State newState)
{
    if (state == newState)
        return;
    state = newState;

    switch (state)
    {
        case State::stopped:
            playButton.setButtonText (juce::String::charToString (IconGlyphs::play));
            playButton.setTooltip ("Play sample");
            // Rewinds for the next play. Until prepareToPlay() has run, the transport has no
            // sample rate to turn seconds into samples.
            if (preparedSampleRate > 0.0)
            {
                const juce::ScopedLock guard (positionLock);
                transportSource.setPosition (0.0);
            }
            stopTimer();
            break;
        case State::starting:
            // Without an open device no audio thread ever pulls the transport, and stopping it would
            // then hold the window while it waits for one: the preview stays silent and stopped.
            if (deviceManager.getCurrentAudioDevice() == nullptr)
            {
                state = State::stopped;
                break;
            }
            playButton.setButtonText (juce::String::charToString (IconGlyphs::stop));
            playButton.setEnabled (false);
            transportSource.start();
            startTimer (timerIntervalMs);
            break;
        case State::playing:
            playButton.setEnabled (true);
            playButton.setTooltip ("Stop playing sample");
            break;
        case State::stopping:
            transportSource.stop();
            break;
    }
    repaint();
}

void AudioPreviewComponent::buttonClicked (juce::Button* button)
{
    if (button != &playButton)
        return;
    // Asks the transport and not state, which lags behind until the change message arrives.
    changeState (transportSource.isPlaying() ? State::stopping : State::starting);
}

void AudioPreviewComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The message comes later than the change, so the transport is asked how it stands now: when a
    // new file starts right after the old one stopped, this leads to playing and not to stopped.
    if (source == &transportSource)
        changeState (transportSource.isPlaying() ? State::playing : State::stopped);
    else if (source == &thumbnail)
        repaint();
}

void AudioPreviewComponent::rebuildInfoText()
{
    if (loadedName.isEmpty())
    {
        infoText = {};
        return;
    }
    infoText = "File: " + loadedName + "\n" + "Len: " + juce::String (loadedLength) + " smp" + "\n" + "BitDepth: "
        + juce::String (loadedBits) + "bit          " + "\n" + "Channels: " + (loadedChannels == 1 ? "Mono" : "Stereo")
        + "\n" + "SampleRate: " + juce::String (loadedSampleRate / 1000.0) + "kHz";
}

void AudioPreviewComponent::forgetLoadedFile()
{
    loadedName = {};
    loadedChannels = 0;
    loadedBits = 0;
    loadedSampleRate = 0.0;
    loadedLength = 0;
    // The transport holds a bare pointer to the reader source, so it must let go before the source
    // is destroyed below.
    transportSource.setSource (nullptr);
    thumbnail.setSource (nullptr);
    readerSource.reset();
    loaded = false;
    playButton.setEnabled (false);
    playButton.setTooltip ("No sample loaded");
    infoLabel.setText ({}, juce::dontSendNotification);
    rebuildInfoText();
}

// Loads a file, or unloads the present one when given an empty path. A file that is refused or
// cannot be read changes nothing; the old sample is stopped and replaced only once a reader
// exists.
void AudioPreviewComponent::selectedFileChanged (const juce::File& file)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto name = file.getFileName();
    if (name == loadedName)
        return;

    if (file.getFullPathName().isEmpty())
    {
        previewedName = {};
        changeState (State::stopping);
        forgetLoadedFile();
        return;
    }

    // A FIFO or device file named like audio would block the open, and with it the window.
    auto reader = whyInputFileIsRefused (file).isEmpty() ? createAudioFileReader (formatManager, file) : nullptr;
    if (reader == nullptr)
        return; // not audio this program reads: the previous file stays

    loadedChannels = static_cast<int> (reader->numChannels);
    loadedBits = static_cast<int> (reader->bitsPerSample);
    loadedSampleRate = reader->sampleRate;
    loadedLength = reader->lengthInSamples;
    loadedName = name; // the figures describe this file from here on
    rebuildInfoText();

    changeState (State::stopping);
    // Set only for a file that opened, so one that failed is tried again when it is next selected.
    previewedName = name;

    // Copied first, as the reader source takes over the reader and leaves this pointer null.
    const auto sampleRate = reader->sampleRate;
    auto newSource = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    // No read-ahead: the audio thread reads the file itself. The sample rate lets the transport
    // resample to the device's. This must come before readerSource is assigned, which destroys the
    // source the transport held until now.
    transportSource.setSource (newSource.get(), 0, nullptr, sampleRate);
    thumbnail.setSource (new juce::FileInputSource (file));
    readerSource = std::move (newSource);
    loaded = true;

    // The audio thread hands this to the transport with the next block (the transport's gain is no
    // atomic, so only that thread sets it).
    volume = static_cast<float> (volumeSlider.slider.getValue() / 127.0);
    playButton.setEnabled (true);
    playButton.setTooltip ("Play sample");

    if (autoPreviewToggle.getToggleState())
        changeState (State::starting);

    rebuildInfoText();
    // Shown at once, not only while playing: the previous file's figures must not stay.
    infoLabel.setText (infoText, juce::dontSendNotification);
}

// previewedName is kept, so a further notice of the same name does not load the sample again; the
// abort path clears it.
void AudioPreviewComponent::unloadSample()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    changeState (State::stopping);
    forgetLoadedFile();
}

void AudioPreviewComponent::lastSelectedFileChanged (const SelectedFileInfo& info)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Several files selected: none of them would be played, so none is opened.
    if (info.side != "L" || info.count > 1 || info.name == previewedName)
        return;
    try
    {
        const auto path = info.path + "/" + info.name;
        // Only absolute paths: juce::File would resolve anything else against this process's folder.
        if (juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~'))
            selectedFileChanged (juce::File (path));
    }
    catch (...)
    {
        // A file that breaks a reader is no reason to end the program: it is simply not previewed.
    }
}

void AudioPreviewComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (tree != audioPreview || property != IDs::aborted)
        return;
    // Reset so that the next abort is a change again, as a tree reports only changes. This
    // listener is left out, or it would be called again from here.
    audioPreview.setPropertyExcludingListener (this, IDs::aborted, false, nullptr);
    selectedFileChanged (juce::File());
}

void AudioPreviewComponent::sliderValueChanged (juce::Slider* slider)
{
    // Only stored here; getNextAudioBlock() applies it with the next block. A slider at 127 is a
    // gain of 1.0.
    volume = static_cast<float> (slider->getValue() / 127.0);
}

void AudioPreviewComponent::timerCallback()
{
    if (! loaded)
        return;

    // Fades the highlight until it is below 0, where it rests: from 1.0 that takes five ticks,
    // about 165 ms.
    if (volumeSlider.slider.highlight >= 0.0f)
    {
        volumeSlider.slider.highlight -= 0.25f;
        volumeSlider.repaint();
    }

    infoLabel.setText (infoText, juce::dontSendNotification);

    // Playback ends when showExplore is off or missing. The timer runs on until the transport's
    // message brings the state to stopped.
    if (! static_cast<bool> (currentPage.getProperty (IDs::showExplore, false)) && state != State::stopping)
        changeState (State::stopping);

    repaint();
}

void AudioPreviewComponent::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    preparedSampleRate = sampleRate;
    transportSource.prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void AudioPreviewComponent::releaseResources() { transportSource.releaseResources(); }

void AudioPreviewComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& block)
{
    const juce::ScopedLock guard (positionLock);
    // The gain follows the slider also while nothing plays, so that a new file's first block is
    // played at the slider's gain and not faded in from the transport's previous one.
    transportSource.setGain (volume);
    if (! loaded)
    {
        // Pulled although its output is cleared: a stop() in progress waits until the transport
        // has been pulled again, as in the destructor, which clears loaded first.
        transportSource.getNextAudioBlock (block);
        block.clearActiveBufferRegion();
        return;
    }
    transportSource.getNextAudioBlock (block);
    playPosition = transportSource.getCurrentPosition();
}

// The colours set on the children are copies, so a change of hue has to pass through here to reach
// them; paint() looks its palette up afresh.
void AudioPreviewComponent::setHue (int newHue)
{
    HasHue::setHue (newHue);
    volumeSlider.setHue (newHue);
    const auto& palette = huePaletteFor (*this, newHue);
    playButton.setColour (FontButton::glyphColourId, juce::Colour (palette.bright));
    playButton.setColour (FontButton::glyphOnColourId, juce::Colour (palette.dark));
    autoPreviewToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (palette.bright));
    autoPreviewToggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (palette.bright));
    autoPreviewToggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (palette.dark));
    autoPreviewLabel.setColour (SmallLabel::textColourId, juce::Colour (palette.bright));
}
