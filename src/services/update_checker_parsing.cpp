#include "services/update_checker.h"

#include <algorithm>
#include <climits>

#include "services/json_parser_guard.h"

namespace
{
// The product list needs four levels; anything nested far deeper is not a product list.
constexpr int maxAnswerNesting = 64;

// Texts and numbers as text; anything else (objects, arrays, booleans, null) reads as empty.
juce::String memberText (const juce::var& object, const char* name)
{
    const auto& value = object[name];
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble())
        return value.toString();
    return {};
}

const juce::var* firstVersionObject (const juce::var& versions)
{
    // This platform's entry of the per-platform layout.
    // (An array counts as an object to the framework, but has no properties.)
    if (auto* object = versions.getDynamicObject())
        if (const auto* platform = object->getProperties().getVarPointer ("linux"))
            if (platform->isArray() && platform->size() > 0)
                return &platform->getArray()->getReference (0);

    if (versions.isArray() && versions.size() > 0)
        return &versions.getArray()->getReference (0);

    return nullptr;
}

// ASCII only: the C library's classes follow the locale.
bool isSpace (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// As atoi reads a number, but clamped to the int range, and made non-negative.
int tokenValue (const std::string& token)
{
    size_t i = 0;
    while (i < token.size() && isSpace (token[i]))
        ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        ++i;

    long long magnitude = 0;
    for (; i < token.size() && juce::CharacterFunctions::isDigit (token[i]); ++i)
        magnitude = std::min<long long> (magnitude * 10 + (token[i] - '0'), INT_MAX);
    return static_cast<int> (magnitude);
}
} // namespace

UpdateChecker::ProductData UpdateChecker::parseProductData (const juce::String& productName, const std::string& text)
{
    ProductData result;
    result.productName = productName;

    if (! isSafeForJsonParser (text, maxAnswerNesting))
        return result;

    const auto root = juce::JSON::parse (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    const auto& products = root["products"];
    if (root.getDynamicObject() == nullptr || ! products.isArray())
        return result;

    for (const auto& product : *products.getArray())
    {
        if (product.getDynamicObject() == nullptr || ! product.hasProperty ("product_name")
            || memberText (product, "product_name") != productName)
            continue;

        if (const auto* version = firstVersionObject (product["versions"]))
        {
            result.versionName = memberText (*version, "version_name");
            result.downloadUrl = memberText (*version, "download_url");
            result.link = memberText (product, "link");
        }
        return result;
    }
    return result;
}

std::vector<int> UpdateChecker::parseVersion (const std::string& version)
{
    std::vector<int> parts;
    if (version.empty())
        return parts;

    // Split at every '.' that is not between double quotes.
    std::string token;
    bool quoted = false;
    for (const char c : version)
    {
        if (c == '"')
            quoted = ! quoted;
        if (c == '.' && ! quoted)
        {
            parts.push_back (tokenValue (token));
            token.clear();
        }
        else
            token += c;
    }
    parts.push_back (tokenValue (token));

    if (isLetter (version.back()))
        parts.push_back (version.back());
    return parts;
}

bool UpdateChecker::isNewerVersion (const std::string& offered, const std::string& current)
{
    const auto a = parseVersion (offered);
    const auto b = parseVersion (current);
    return std::lexicographical_compare (b.begin(), b.end(), a.begin(), a.end());
}
