#pragma once

#include <juce_core/juce_core.h>

namespace norvane::midi_rpc
{
// The result of every blocking device operation and of the upload, download and local file work.
struct [[nodiscard]] RpcCallResult
{
    bool ok = false;
    juce::String error; // empty when ok
};
} // namespace norvane::midi_rpc
