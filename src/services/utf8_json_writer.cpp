/*
 * Turns a juce::var into indented JSON text in UTF-8. write picks the form by type and calls
 * itself through writeList for nested arrays and objects, while each call appends to one shared
 * string. Characters beyond ASCII are written as UTF-8 bytes, and only those that need it become
 * escapes.
 */
#include "services/utf8_json_writer.h"

namespace norvane::juce_tools
{
namespace
{
constexpr int indentSize = 2;
constexpr const char* newLine = "\r\n";

void writeEscape (std::string& out, unsigned value)
{
    char hex[8];
    std::snprintf (hex, sizeof (hex), "\\u%04x", value & 0xFFFF);
    out += hex;
}

void writeString (std::string& out, const juce::String& text)
{
    out += '"';
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (c < 0x20 || c == 0x7F)
                    writeEscape (out, static_cast<unsigned> (c));
                else if (c >= 0xD800 && c <= 0xDFFF)
                    writeEscape (out, static_cast<unsigned> (c)); // a lone surrogate has no UTF-8 form
                else if (c > 0x10FFFF)
                    writeEscape (out, 0xFFFD);
                else
                {
                    // write stores at most four bytes and no terminator; the zeroed rest of the
                    // array ends the text for the append.
                    char bytes[8] = {};
                    juce::CharPointer_UTF8 (bytes).write (c);
                    out += bytes;
                }
                break;
        }
    }
    out += '"';
}

void write (std::string& out, const juce::var& value, int indent, int decimals);

// writeItem adds only the item itself; commas, line ends and indentation come from here. An empty
// list stays on one line as [] or {}.
template <typename WriteItem>
void writeList (std::string& out, char open, char close, int count, int indent, WriteItem&& writeItem)
{
    out += open;
    if (count > 0)
    {
        out += newLine;
        for (int i = 0; i < count; ++i)
        {
            // indent is the depth of the line that holds the opening bracket. In an array under a
            // top-level member, indent is 2, so items start at column 4 and the closing bracket
            // returns to 2.
            out.append (static_cast<size_t> (indent + indentSize), ' ');
            writeItem (i);
            if (i < count - 1)
                out += ',';
            out += newLine;
        }
        out.append (static_cast<size_t> (indent), ' ');
    }
    out += close;
}

void write (std::string& out, const juce::var& value, int indent, int decimals)
{
    if (value.isString())
    {
        writeString (out, value.toString());
    }
    else if (const auto* array = value.getArray())
    {
        writeList (out, '[', ']', array->size(), indent,
                   [&] (int i) { write (out, array->getReference (i), indent + indentSize, decimals); });
    }
    else if (auto* object = value.getDynamicObject())
    {
        const auto& properties = object->getProperties();
        writeList (out, '{', '}', properties.size(), indent, [&] (int i) {
            writeString (out, properties.getName (i).toString());
            out += ": ";
            // The value starts on its name's line, so the deeper indent shows only in the lines of
            // a nested list.
            write (out, properties.getValueAt (i), indent + indentSize, decimals);
        });
    }
    else
    {
        // Numbers, booleans and null hold no strings: JUCE's own text is already plain ASCII.
        out += juce::JSON::toString (value, true, decimals).toStdString();
    }
}
} // namespace

std::string toUtf8Json (const juce::var& value, int maximumDecimalPlaces)
{
    std::string out;
    write (out, value, 0, maximumDecimalPlaces);
    return out;
}
} // namespace norvane::juce_tools
