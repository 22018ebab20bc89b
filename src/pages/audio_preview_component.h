#pragma once

#include "explorers/last_selected_file.h"
#include "ui/widgets/font_button.h"
#include "ui/widgets/has_hue.h"
#include "ui/widgets/horizontal_slider.h"
#include "ui/widgets/small_label.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>

// The explore page's sample preview strip: play/stop, "Auto Preview", volume, the waveform of the
// loaded file with its playhead, and the file's figures. It loads the computer file selected last in
// any explorer table (never a device entry, and none of several selected together) and plays it
// through the page's audio device manager; a device that cannot be opened leaves it silent.
// AUDIOPREVIEW "aborted" makes it let go of its file (before the file is deleted); CURRENTPAGE
// "showExplore" false stops playback.
// Message thread, except the audio callbacks on the audio device's thread.
class AudioPreviewComponent : public juce::FilePreviewComponent,
                              public juce::Button::Listener,
                              public juce::ChangeListener,
                              public juce::AudioSource,
                              public juce::Timer,
                              public juce::Slider::Listener,
                              public juce::ValueTree::Listener,
                              public HasHue,
                              public LastSelectedFile::Listener
{
public:
    enum class State
    {
        stopped,
        starting,
        playing,
        stopping
    };

    AudioPreviewComponent (juce::AudioDeviceManager& deviceManager, juce::AudioFormatManager& formatManager,
                           juce::ValueTree audioPreview, juce::ValueTree currentPage, LastSelectedFile& lastSelectedFile);
    ~AudioPreviewComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Loads the file (an empty file unloads); a file of the loaded file's name is ignored, and one
    // that no format reads leaves the previous file loaded.
    void selectedFileChanged (const juce::File& file) override;

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& block) override;

    void timerCallback() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void setHue (int newHue) override;
    void lastSelectedFileChanged (const SelectedFileInfo& info) override;

    // Stops and forgets the loaded file (the right-click menu's "Unload sample"); the same file is
    // then ignored until another one has been loaded.
    void unloadSample();

    State getState() const { return state; }
    const juce::String& getLoadedName() const { return loadedName; }
    bool isLoaded() const { return loaded; }
    double getPlayPosition() const { return playPosition; }
    float getVolume() const { return volume; }
    bool isPlaying() const { return transportSource.isPlaying(); }
    juce::Button& getPlayButton() { return playButton; }
    juce::ToggleButton& getAutoPreviewToggle() { return autoPreviewToggle; }
    HorizontalSlider& getVolumeSlider() { return volumeSlider; }
    juce::Label& getInfoLabel() { return infoLabel; }

private:
    void changeState (State newState);
    void rebuildInfoText();
    void forgetLoadedFile();

    juce::AudioDeviceManager& deviceManager;
    juce::AudioSourcePlayer player;
    juce::ToggleButton autoPreviewToggle;
    SmallLabel autoPreviewLabel { "Auto Preview" };
    FontButton playButton;
    SmallLabel infoLabel;
    HorizontalSlider volumeSlider { {}, juce::Justification (33) };
    juce::AudioFormatManager& formatManager;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    juce::AudioTransportSource transportSource;
    State state = State::stopped;
    juce::AudioThumbnailCache thumbnailCache { 5 };
    juce::AudioThumbnail thumbnail { 512, formatManager, thumbnailCache };
    juce::String loadedName;
    int loadedChannels = 0;
    int loadedBits = 0;
    double loadedSampleRate = 0.0;
    juce::int64 loadedLength = 0;
    juce::String previewedName;
    juce::String infoText;
    std::atomic<bool> loaded { false };
    std::atomic<double> playPosition { 0.0 };
    std::atomic<float> volume { 100.0f / 127.0f };
    std::atomic<double> preparedSampleRate { 0.0 };
    // The transport moves its read position without its own lock: moving it and playing take this.
    juce::CriticalSection positionLock;
    juce::ValueTree audioPreview;
    juce::ValueTree currentPage;
    LastSelectedFile& lastSelectedFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPreviewComponent)
};
