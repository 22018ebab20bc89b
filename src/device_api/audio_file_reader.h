#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

// Every audio file of the computer, or sample inside a backup, is opened for reading here.
// JUCE's WAV reader allocates each metadata chunk at the length the file declares and then walks the
// loop and cue counts the chunk declares within that length: a 500-byte WAV declaring a 1.8 GB
// "smpl" chunk took gigabytes and minutes (and the window with it, where the computer browser
// shows a folder's audio columns). A RIFF file whose chunks, the audio data apart, run past its end
// is damaged, and is therefore not read; so is an AIFF whose chunks run past its end, or whose
// markers or comments cannot fit their chunk. Every other file goes to JUCE's readers as it is. A
// WAV or AIFF reader's length is the whole frames the file holds, whatever its header declares (a
// streaming recorder leaves 0xFFFFFFFF there), so that nothing reads silence past the end; a FLAC,
// Ogg Vorbis or MP3 file that declares more frames than its size could hold is refused. A WAV or
// AIFF whose frames JUCE's readers cannot step through is refused before they read any.

// A reader for the file, or none when no format reads it or it is damaged as above. As JUCE's own
// call, it tries the formats whose extensions the file's name has.
std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& formats, const juce::File& file);

// The same, with why a file whose audio JUCE's readers cannot step through (too many channels,
// an odd sample width, a frame its format chunk contradicts, a length its size cannot hold) is
// refused, for a job's row; empty
// when the file is not read for any other reason or is read.
std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& formats, const juce::File& file, juce::String& refusal);

// The same for bytes in a stream (a backup's sample, the fuzzer's input); the stream is deleted.
std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream);

// The same through one format alone (a file whose format its name gives); the stream is deleted.
std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormat& format, std::unique_ptr<juce::InputStream> stream);

// False when the stream holds a RIFF file one of whose chunks other than "data" runs past the end;
// true for anything else. Reads from the stream's start and leaves it there.
bool riffChunksFitTheirStream (juce::InputStream& stream);
