#pragma once

#include <juce_core/juce_core.h>

namespace norvane::midi_rpc
{
// A hidden file in the target's folder to write into and then move over the target once whole
// (TemporaryFile::overwriteTargetFileWithTemporary); deleted when it goes out of scope. The
// framework's own hidden name adds to the target's name and passes the file system's 255-byte limit
// for a long name that fits; this one is short whatever the target is called.
juce::TemporaryFile partialFileBeside (const juce::File& target);

// Told of every partial file made from now on (set once at the start, before other threads run): a
// run killed while writing one cannot remove it, and a later start finds it through the recorder.
using PartialFileRecorder = void (*) (const juce::File& partial);
void setPartialFileRecorder (PartialFileRecorder recorder);
} // namespace norvane::midi_rpc
