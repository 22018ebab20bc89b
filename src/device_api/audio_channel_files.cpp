/*
 * Turns one audio file into mono files beside it: a single average, or separate files for its
 * channels. Both jobs open the source, find the format by extension and check the sample rate
 * before creating anything on disk, so a refusal there leaves nothing to remove. They then create
 * targets and writers and give forEachAudioBlock a callback that writes each block. A stop, a
 * failed read or a failed write closes the writers and deletes their targets.
 */
#include "device_api/audio_channel_files.h"

#include <vector>

#include "base/log.h"
#include "device_api/audio_file_reader.h"

namespace norvane::midi_rpc
{
namespace
{
// A damaged file, for one, gives no reader and an empty reason, so the colon is added only when
// something follows it.
juce::String withWhy (const juce::String& failure, const juce::String& why)
{
    return why.isEmpty() ? failure : failure + ": " + why;
}
} // namespace

RpcCallResult sumAudioChannelsToMono (const juce::File& file, const ShouldStop& shouldStop)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String refusal;
    auto reader = createAudioFileReader (formats, file, refusal);
    if (reader == nullptr)
        return { false, withWhy ("Could not create file reader.", refusal) };

    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
        return { false, "Could not determine file format." };
    // createMonoWriter refuses such a rate too, but with a bare null; asking here gives the caller
    // the reason, and before a target exists.
    if (const auto rate = whyRateCannotBeWritten (reader->sampleRate); rate.isNotEmpty())
        return { false, withWhy ("Could not create writer for audio format.", rate) };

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

    // Scaling each channel before adding keeps the sum in range: stereo samples of 0.8 and 0.4 at
    // a gain of 0.5 give 0.6.
    const float gain = 1.0f / static_cast<float> (reader->numChannels);
    juce::AudioBuffer<float> mono;
    bool written = true;
    const auto read = forEachAudioBlock (
        *reader,
        [&] (const juce::AudioBuffer<float>& block, int frames) {
            mono.setSize (1, frames, false, false, true);
            // addFrom adds to what is there, and the reused buffer still holds the previous
            // block's mix.
            mono.clear();
            for (int c = 0; c < block.getNumChannels(); ++c)
                mono.addFrom (0, 0, block, c, 0, frames, gain);
            // After one failed write nothing more is written, but the callback cannot end the
            // pass, so reading goes on to the end of the file or a stop.
            written = written && writer->writeFromAudioSampleBuffer (mono, 0, frames);
        },
        shouldStop);

    if (read != BlocksRead::whole || ! written)
    {
        // The writer holds the file open, and Windows does not delete an open file, so it goes
        // first.
        writer.reset();
        target.deleteFile();
        if (read == BlocksRead::stopped)
            return { false, audioConversionStoppedText };
        return { false, read == BlocksRead::whole ? "Could not write file." : "Could not read file." };
    }

    writer->flush();
    return { true, {} };
}

RpcCallResult splitAudioChannels (const juce::File& file, const ShouldStop& shouldStop)
{
    const auto path = file.getFullPathName();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String refusal;
    auto reader = createAudioFileReader (formats, file, refusal);
    if (reader == nullptr)
    {
        ferrin::log::error ("Could not create reader for file: {}", path);
        return { false, withWhy ("Could not create reader for file", refusal) };
    }

    const auto extension = file.getFileExtension();
    auto* format = formats.findFormatForFileExtension (extension);
    if (format == nullptr)
    {
        ferrin::log::error ("Could not determine audio format from: {}", extension);
        return { false, "Could not determine audio format" };
    }
    if (const auto rate = whyRateCannotBeWritten (reader->sampleRate); rate.isNotEmpty())
    {
        ferrin::log::error ("Could not create writer for audio format: {}: {}", path, rate);
        return { false, withWhy ("Could not create writer for audio format.", rate) };
    }

    // Every channel's file is made first and all are written in one pass over the source: a pass
    // per channel read a long file as many times as it has channels.
    struct ChannelFile
    {
        // The source channel is kept here because a position in `outputs` need not match it.
        int channel;
        juce::File target;
        std::unique_ptr<juce::AudioFormatWriter> writer;
    };
    std::vector<ChannelFile> outputs;
    for (int channel = 0; channel < static_cast<int> (reader->numChannels); ++channel)
    {
        // Each target is created at once, which takes its name before the next channel asks for a
        // free one: with no numbered siblings yet, a stereo file's two targets get the numbers 2
        // and 3.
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
            // A split is not left half made: a writer failing for the third channel also removes
            // the files of the first two.
            for (auto& output : outputs)
            {
                output.writer.reset();
                output.target.deleteFile();
            }
            return { false, "Could not create writer for audio format." };
        }
        outputs.push_back ({ channel, target, std::move (writer) });
    }

    // Points into `outputs`, which no longer grows once the pass starts, so the pointer stays
    // valid; null means that no write has failed.
    const ChannelFile* failedWrite = nullptr;
    const auto read = forEachAudioBlock (
        *reader,
        [&] (const juce::AudioBuffer<float>& block, int frames) {
            for (const auto& output : outputs)
            {
                // The writer expects an array of channel pointers; for one channel, the address of
                // this pointer serves.
                const float* samples = block.getReadPointer (output.channel);
                if (failedWrite == nullptr && ! output.writer->writeFromFloatArrays (&samples, 1, frames))
                    failedWrite = &output;
            }
        },
        shouldStop);

    if (read != BlocksRead::whole || failedWrite != nullptr)
    {
        const auto failedTarget = failedWrite != nullptr ? failedWrite->target.getFullPathName() : juce::String();
        for (auto& output : outputs)
        {
            output.writer.reset();
            output.target.deleteFile();
        }
        // A stop is reported ahead of a write that failed earlier in the pass, and so is a failed
        // read.
        if (read == BlocksRead::stopped)
            return { false, audioConversionStoppedText };
        if (read == BlocksRead::failed)
        {
            ferrin::log::error ("Could not read file: {}", path);
            return { false, "Could not read file" };
        }
        ferrin::log::error ("Could not write file: {}", failedTarget);
        return { false, "Could not write file" };
    }
    for (auto& output : outputs)
        output.writer->flush();
    return { true, {} };
}
} // namespace norvane::midi_rpc
