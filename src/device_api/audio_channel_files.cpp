#include "device_api/audio_channel_files.h"

#include "base/log.h"
#include "device_api/audio_file_blocks.h"
#include "device_api/audio_file_reader.h"

namespace norvane::midi_rpc
{
RpcCallResult sumAudioChannelsToMono (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto reader = createAudioFileReader (formats, file);
    if (reader == nullptr)
        return { false, "Could not create file reader." };

    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
        return { false, "Could not determine file format." };

    auto target = file.getSiblingFile (file.getFileNameWithoutExtension() + " mono" + file.getFileExtension());
    if (target.exists())
        target = target.getNonexistentSibling();

    if (target.create().failed())
    {
        ferrin::log::error ("Could not create file: {}", target.getFullPathName());
        return { false, "Could not create target file" };
    }

    auto writer = createMonoWriter (*format, *reader, target);
    if (writer == nullptr)
    {
        target.deleteFile();
        return { false, "Could not create writer for audio format." };
    }

    const float gain = 1.0f / static_cast<float> (reader->numChannels);
    juce::AudioBuffer<float> mono;
    bool written = true;
    const bool read = forEachAudioBlock (*reader, [&] (const juce::AudioBuffer<float>& block, int frames) {
        mono.setSize (1, frames, false, false, true);
        mono.clear();
        for (int c = 0; c < block.getNumChannels(); ++c)
            mono.addFrom (0, 0, block, c, 0, frames, gain);
        written = written && writer->writeFromAudioSampleBuffer (mono, 0, frames);
    });

    if (! read || ! written)
    {
        writer.reset();
        target.deleteFile();
        return { false, read ? "Could not write file." : "Could not read file." };
    }

    writer->flush();
    return { true, {} };
}

RpcCallResult splitAudioChannels (const juce::File& file)
{
    const auto path = file.getFullPathName();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto reader = createAudioFileReader (formats, file);
    if (reader == nullptr)
    {
        ferrin::log::error ("Could not create reader for file: {}", path);
        return { false, "Could not create reader for file" };
    }

    const auto extension = file.getFileExtension();
    auto* format = formats.findFormatForFileExtension (extension);
    if (format == nullptr)
    {
        ferrin::log::error ("Could not determine audio format from: {}", extension);
        return { false, "Could not determine audio format" };
    }

    for (int channel = 0; channel < static_cast<int> (reader->numChannels); ++channel)
    {
        const auto target = file.getNonexistentSibling();
        if (target.create().failed())
        {
            ferrin::log::error ("Could not create file: {}", target.getFullPathName());
            continue;
        }

        auto writer = createMonoWriter (*format, *reader, target);
        if (writer == nullptr)
        {
            target.deleteFile();
            ferrin::log::error ("Could not create writer for audio format: {}", target.getFullPathName());
            return { false, "Could not create writer for audio format." };
        }

        // Each channel is its own pass over the file, so memory stays at one block.
        bool written = true;
        const bool read = forEachAudioBlock (*reader, [&] (const juce::AudioBuffer<float>& block, int frames) {
            const float* samples = block.getReadPointer (channel);
            written = written && writer->writeFromFloatArrays (&samples, 1, frames);
        });
        if (! read || ! written)
        {
            writer.reset();
            target.deleteFile();
            if (! read)
            {
                ferrin::log::error ("Could not read file: {}", path);
                return { false, "Could not read file" };
            }
            ferrin::log::error ("Could not write file: {}", target.getFullPathName());
            return { false, "Could not write file" };
        }
        writer->flush();
    }
    return { true, {} };
}
} // namespace norvane::midi_rpc
