#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

// The description of a backup archive's content, stored as the archive's "manifest.json". Member
// names are the JSON keys; texts are UTF-8.
namespace norvane::cloud::model
{
struct Sample
{
    std::string FileName; // archive entry name of the sample's WAV file
    std::string Hash;     // decimal text of the device's 32-bit sample hash
    int64_t FileSize = 0; // size on the device in bytes

    bool operator== (const Sample&) const = default;
};

struct InstrumentInfo
{
    std::string Name;
    std::string Abbr;

    bool operator== (const InstrumentInfo&) const = default;
};

struct MetaInfo
{
    std::optional<std::string> Type;
    std::optional<std::vector<std::string>> Tags;
    std::optional<InstrumentInfo> Instrument;
    std::optional<std::vector<std::string>> Genre;
    std::optional<std::string> Author;
    std::optional<std::string> Length;
    std::optional<std::string> VoiceType;

    bool operator== (const MetaInfo&) const = default;
};

struct Container
{
    std::string FormatVersion;
    std::vector<int> ProductType;
    std::string FileType;
    std::string Payload;
    std::optional<std::string> FirmwareVersion;
    std::optional<model::Sample> Sample;
    std::optional<model::MetaInfo> MetaInfo;
    std::optional<std::vector<std::string>> Sounds;
    std::optional<std::vector<model::Sample>> Samples;

    bool operator== (const Container&) const = default;
};

// The container as a DynamicObject whose properties come in the manifest's key order.
juce::var containerToVar (const Container& container);

// The manifest text: JUCE's JSON layout, with texts outside ASCII as UTF-8 bytes.
std::string containerToJson (const Container& container);

// Reads a parsed manifest; anything that is not an object gives an empty container.
Container parseContainer (const juce::var& json);

// A sample's `Hash` as the device's 32-bit value; nothing for text that is no such number.
std::optional<uint32_t> parseSampleHash (const std::string& text);
} // namespace norvane::cloud::model
