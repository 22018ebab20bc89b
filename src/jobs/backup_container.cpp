/*
 * Converts a backup's manifest between the Container structs and JSON. Writing builds a tree of
 * juce::var objects, leaving out the key of an optional that is unset, and containerToJson turns
 * that tree into text. Reading starts from JSON that is already parsed and fills the same structs,
 * checking the type of nested arrays and of the instrument before using them. Sample hashes stay
 * text in both directions; parseSampleHash is the separate step that makes a number of one.
 */
#include "jobs/backup_container.h"

#include <limits>

#include "base/utf8_text.h"
#include "jobs/json_values.h"
#include "services/utf8_json_writer.h"

namespace norvane::cloud::model
{
namespace
{
// Each text member of the structs passes through here on its way into the manifest.
juce::var text (const std::string& utf8)
{
    return validText (utf8);
}

juce::var textArray (const std::vector<std::string>& texts)
{
    juce::Array<juce::var> array;
    for (const auto& t : texts)
        array.add (text (t));
    return array;
}

// The returned var holds a reference to the new object, so nothing has to delete it.
juce::var sampleToVar (const model::Sample& sample)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("FileName", text (sample.FileName));
    // juce::var has no constructor for a plain long, which int64_t may be; without the cast the
    // call could be ambiguous.
    object->setProperty ("FileSize", static_cast<juce::int64> (sample.FileSize));
    object->setProperty ("Hash", text (sample.Hash));
    return object;
}

// An optional that is set but empty still writes its key, with "" or [] as the value.
juce::var metaInfoToVar (const model::MetaInfo& info)
{
    auto* object = new juce::DynamicObject();
    if (info.Type)
        object->setProperty ("Type", text (*info.Type));
    if (info.Author)
        object->setProperty ("Author", text (*info.Author));
    if (info.Length)
        object->setProperty ("Length", text (*info.Length));
    if (info.Tags)
        object->setProperty ("Tags", textArray (*info.Tags));
    if (info.Genre)
        object->setProperty ("Genre", textArray (*info.Genre));
    if (info.VoiceType)
        object->setProperty ("VoiceType", text (*info.VoiceType));
    if (info.Instrument)
    {
        auto* instrument = new juce::DynamicObject();
        instrument->setProperty ("Name", text (info.Instrument->Name));
        instrument->setProperty ("Abbr", text (info.Instrument->Abbr));
        object->setProperty ("Instrument", instrument);
    }
    return object;
}

std::string textOf (const juce::var& value)
{
    return ferrin::json::text (value).toStdString();
}

// A value that is not an array gives an empty list; order and duplicates are kept.
std::vector<std::string> textsOf (const juce::var& value)
{
    std::vector<std::string> texts;
    if (const auto* array = value.getArray())
        for (const auto& element : *array)
            texts.push_back (textOf (element));
    return texts;
}

// The initialisers follow the order of Sample's members (name, hash, size), not the order in which
// sampleToVar writes the keys.
model::Sample readSample (const juce::var& object)
{
    return { textOf (object["FileName"]), textOf (object["Hash"]), ferrin::json::toInt64 (object["FileSize"]) };
}

// Type, Author, Length, Tags and Genre are set whether or not their keys exist; VoiceType and
// Instrument stay unset without theirs.
model::MetaInfo readMetaInfo (const juce::var& object)
{
    using ferrin::json::isPresent;
    model::MetaInfo info;
    info.Type = textOf (object["Type"]);
    info.Author = textOf (object["Author"]);
    info.Length = textOf (object["Length"]);
    info.Tags = textsOf (object["Tags"]);
    info.Genre = textsOf (object["Genre"]);
    // The writer stores "VoiceType"; the device's own metadata spells it "voice_type".
    if (isPresent (object, "VoiceType"))
        info.VoiceType = textOf (object["VoiceType"]);
    else if (isPresent (object, "voice_type"))
        info.VoiceType = textOf (object["voice_type"]);
    const auto instrument = object["Instrument"];
    if (instrument.isObject())
        info.Instrument = InstrumentInfo { textOf (instrument["Name"]), textOf (instrument["Abbr"]) };
    return info;
}
} // namespace

juce::var containerToVar (const Container& container)
{
    auto* object = new juce::DynamicObject();
    // Takes ownership at once, so the object is freed even if filling it throws.
    juce::var result (object);
    // DynamicObject keeps its properties in insertion order, so moving these calls changes the
    // manifest's text.
    object->setProperty ("FormatVersion", text (container.FormatVersion));
    juce::Array<juce::var> productTypes;
    // Numbers go out as decimal strings, 21 as "21"; parseContainer reads them back through toInt.
    for (const auto productType : container.ProductType)
        productTypes.add (juce::String (productType));
    object->setProperty ("ProductType", productTypes);
    object->setProperty ("Payload", text (container.Payload));
    object->setProperty ("FileType", text (container.FileType));
    if (container.FirmwareVersion)
        object->setProperty ("FirmwareVersion", text (*container.FirmwareVersion));
    if (container.Sample)
        object->setProperty ("Sample", sampleToVar (*container.Sample));
    if (container.MetaInfo)
        object->setProperty ("MetaInfo", metaInfoToVar (*container.MetaInfo));
    if (container.Sounds)
        object->setProperty ("Sounds", textArray (*container.Sounds));
    if (container.Samples)
    {
        juce::Array<juce::var> samples;
        for (const auto& sample : *container.Samples)
            samples.add (sampleToVar (sample));
        object->setProperty ("Samples", samples);
    }
    return result;
}

std::string containerToJson (const Container& container)
{
    return norvane::juce_tools::toUtf8Json (containerToVar (container));
}

// Ten characters hold the largest 32-bit value, 4294967295, and keep the 64-bit sum from
// overflowing. Leading zeros count towards the ten.
std::optional<uint32_t> parseSampleHash (const std::string& text)
{
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text)
    {
        // Signs and spaces are refused too, not just letters.
        if (c < '0' || c > '9')
            return std::nullopt;
        // For "42" the value goes 0, 4, then 4 * 10 + 2 = 42.
        value = value * 10 + static_cast<uint64_t> (c - '0');
    }
    // Ten digits can still be too large: 4294967296 ends here.
    if (value > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t> (value);
}

Container parseContainer (const juce::var& json)
{
    using ferrin::json::isPresent;
    Container container;
    if (! json.isObject())
        return container;

    container.FormatVersion = textOf (json["FormatVersion"]);
    container.FileType = textOf (json["FileType"]);
    container.Payload = textOf (json["Payload"]);
    if (isPresent (json, "FirmwareVersion"))
        container.FirmwareVersion = textOf (json["FirmwareVersion"]);
    if (const auto* productTypes = json["ProductType"].getArray())
        for (const auto& element : *productTypes)
            container.ProductType.push_back (ferrin::json::toInt (element));
    if (isPresent (json, "Sample"))
        container.Sample = readSample (json["Sample"]);
    if (isPresent (json, "MetaInfo"))
        container.MetaInfo = readMetaInfo (json["MetaInfo"]);
    if (isPresent (json, "Sounds"))
        container.Sounds = textsOf (json["Sounds"]);
    if (isPresent (json, "Samples"))
    {
        // Set before the array check, so a "Samples" key that holds no array gives an empty list,
        // not an unset one.
        container.Samples.emplace();
        if (const auto* samples = json["Samples"].getArray())
            for (const auto& element : *samples)
                if (element.isObject()) // anything else names no sample
                    container.Samples->push_back (readSample (element));
    }
    return container;
}
} // namespace norvane::cloud::model
