/*
 * Checks how UpdateChecker judges an answer, on plain texts without network or threads.
 * parseVersion turns a version text into a list of numbers, isNewerVersion decides whether an
 * offered version beats the current one, and parseProductData picks one product's version,
 * download address and link out of JSON. Tables of inputs and expected results drive nearly all of
 * it, and unusable text must give empty fields. Some texts nest deeply enough to exhaust the stack
 * of a parser that recurses per bracket, so returning at all is part of the check.
 */
#include <climits>

#include <gtest/gtest.h>

#include "services/update_checker.h"

namespace
{
TEST (UpdateCheckerParseVersion, ReadsTokensAsAtoiDoesWithinTheIntRange)
{
    // Each dot-separated token gives the magnitude of its leading number: blanks and a sign are
    // passed over, no digits gives 0, and larger values stop at INT_MAX. A letter at the very end
    // of the text adds its character code, so "1.10.4b" ends in 98 for 'b' and "2.0-beta" in 97
    // for its final 'a', while "2.0-rc2" ends in a digit and adds nothing. Empty text gives no
    // elements, but an empty token gives 0.
    const std::vector<std::pair<std::string, std::vector<int>>> cases {
        { "1.10.4", { 1, 10, 4 } },
        { "1.10.4b", { 1, 10, 4, 98 } },
        { "2.0-beta", { 2, 0, 97 } },
        { "2.0-rc2", { 2, 0 } },
        { "", {} },
        { "1..2", { 1, 0, 2 } },
        { " 7. +8.-9", { 7, 8, 9 } },
        { "3.99999999999999999999", { 3, INT_MAX } },
        { "-99999999999999999999999999.1", { INT_MAX, 1 } },
        { "2147483647.2147483648", { INT_MAX, INT_MAX } },
        { "-2147483648", { INT_MAX } },
        { "1.\"2.3\".4", { 1, 0, 4 } }, // the quoted dot does not split
        { "x", { 0, 120 } },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (UpdateChecker::parseVersion (text), expected) << "version \"" << text << "\"";
}

TEST (UpdateCheckerIsNewerVersion, ComparesElementByElementAndTheLongerListWins)
{
    struct Case
    {
        std::string offered, current;
        bool newer;
    };
    // The first differing element decides, as a number: "1.9.9" loses to "1.10.0" because 9 < 10,
    // though it would win as text. Only when one list is the start of the other does length count,
    // so "1.10.4b", read as 1, 10, 4, 98, beats "1.10.4". Equal lists are not newer, and neither
    // is an empty offer.
    const std::vector<Case> cases {
        { "1.10.5", "1.10.4", true },
        { "1.10.4", "1.10.4", false },
        { "1.10.4b", "1.10.4", true },
        { "1.10.4a", "1.10.4b", false },
        { "1.10.0", "1.10", true },
        { "1.10", "1.10.0", false },
        { "1.9.9", "1.10.0", false },
        { "2.0", "1.99.99", true },
        { "", "1.10.4", false },
        { "", "", false },
        { "99999999999", "2147483647", false }, // both clamp to the same value
    };
    for (const auto& c : cases)
        EXPECT_EQ (UpdateChecker::isNewerVersion (c.offered, c.current), c.newer)
            << "\"" << c.offered << "\" against \"" << c.current << "\"";
}

struct ProductCase
{
    // Only labels the failure messages.
    const char* name;
    std::string json;
    juce::String versionName, downloadUrl, link;
};

// Builds well-formed JSON of empty arrays inside each other: depth 2 gives "[[]]". The depth must
// not be negative, since the cast to size_t would turn it into a huge length.
std::string nested (int depth)
{
    // The parentheses matter: with braces, std::string would take the two values as a list of
    // characters instead of a count and a character.
    return std::string (static_cast<size_t> (depth), '[') + std::string (static_cast<size_t> (depth), ']');
}

TEST (UpdateCheckerParseProductData, ReadsThisPlatformsFirstVersionOfTheFirstMatchingProduct)
{
    // The expected values take linux as the platform. A versions object is searched for that key
    // alone, with no fallback to another platform, while a versions array is used directly. The
    // search ends at the first product of the right name, even if it has no versions. In the last
    // row a usable "1" stands before the deep part, yet the result is empty: the text is refused
    // as a whole.
    const std::vector<ProductCase> cases {
        { "this platform's list",
          R"({"products":[{"product_name":"Ferrin","link":"https://l","versions":{"windows":[{"version_name":"9.9"}],
              "linux":[{"version_name":"1.10.5","download_url":"https://d"},{"version_name":"1.10.6"}]}}]})",
          "1.10.5", "https://d", "https://l" },
        { "linux present but empty",
          R"({"products":[{"product_name":"Ferrin","versions":{"linux":[],"windows":[{"version_name":"9"}]}}]})", "", "", "" },
        { "another platform only",
          R"({"products":[{"product_name":"Ferrin","versions":{"windows":[{"version_name":"9"}]}}]})", "", "", "" },
        { "versions as an array",
          R"({"products":[{"product_name":"Ferrin","link":"L","versions":[{"version_name":"2.0","download_url":"D"}]}]})",
          "2.0", "D", "L" },
        { "versions an empty array", R"({"products":[{"product_name":"Ferrin","versions":[]}]})", "", "", "" },
        { "products missing", R"({"items":[]})", "", "", "" },
        { "products not an array", R"({"products":{"product_name":"Ferrin"}})", "", "", "" },
        { "root an array", R"([{"products":[]}])", "", "", "" },
        { "two products of the same name",
          R"({"products":[{"product_name":"Ferrin","versions":[{"version_name":"1"}]},
                          {"product_name":"Ferrin","versions":[{"version_name":"2"}]}]})",
          "1", "", "" },
        { "the first match has no versions",
          R"({"products":[{"product_name":"Ferrin"},{"product_name":"Ferrin","versions":[{"version_name":"2"}]}]})",
          "", "", "" },
        { "names compared case-sensitively",
          R"({"products":[{"product_name":"ferrin","versions":[{"version_name":"1"}]}]})", "", "", "" },
        { "products that are not objects are skipped",
          R"({"products":[7,"Ferrin",null,{"product_name":"Ferrin","versions":[{"version_name":"3"}]}]})", "3", "", "" },
        { "numbers as text",
          R"({"products":[{"product_name":"Ferrin","link":5,"versions":[{"version_name":2,"download_url":1.5}]}]})",
          "2", "1.5", "5" },
        { "other types read as empty",
          R"({"products":[{"product_name":"Ferrin","link":{},"versions":[{"version_name":[1],"download_url":true}]}]})",
          "", "", "" },
        { "a version that is not an object", R"({"products":[{"product_name":"Ferrin","versions":["1.2"]}]})", "", "", "" },
        { "not JSON", "this is not JSON {", "", "", "" },
        { "empty text", "", "", "", "" },
        { "100,000 nested brackets", nested (100000), "", "", "" },
        { "100,000 nested brackets inside a product",
          R"({"products":[{"product_name":"Ferrin","versions":[{"version_name":"1","x":)" + nested (100000) + "}]}]}",
          "", "", "" },
    };

    for (const auto& c : cases)
    {
        const auto data = UpdateChecker::parseProductData ("Ferrin", c.json);
        // The requested name comes back even when the text is not JSON or holds no such product,
        // so a filled productName does not mean that something was found.
        EXPECT_EQ (data.productName, "Ferrin") << c.name;
        EXPECT_EQ (data.versionName, c.versionName) << c.name;
        EXPECT_EQ (data.downloadUrl, c.downloadUrl) << c.name;
        EXPECT_EQ (data.link, c.link) << c.name;
    }
}

TEST (UpdateCheckerParseProductData, TextThatWouldMisleadTheParserIsRefused)
{
    // The root object is left open on purpose, so that each case can append another member and the
    // closing brace.
    const std::string product = R"({"products":[{"product_name":"Ferrin","versions":[{"version_name":"1"}]}])";
    // These brackets are harmless inside a string but nest when outside one. A depth check that
    // disagrees with the parser about where a string ends would therefore miss them.
    const auto deep = std::string (100000, '[');
    // The low six bits of A2 are hex 22, the code of a quote, and the overlong pair C0 A2 decodes
    // to the same value. Rows built on the product list would give "1" if they were accepted. The
    // others hold no product, so for them the point is that the call returns.
    const std::vector<std::pair<const char*, std::string>> refused {
        { "a lone continuation byte the parser reads as a quote", "[\"\xA2," + deep },
        { "an overlong quote", "[\"\xC0\xA2," + deep },
        { "a quote taken as the first digit after '-'", "[-\"1," + deep },
        { "'-' at the end", "[-" },
        { "a digit run past the parser's integer", product + R"(,"n":12345678901234567890})" },
        { "an exponent past the parser's integer", product + R"(,"n":4E4444444444})" },
        { "a product list with a malformed byte", product + ",\"x\":\"\xff\"}" },
    };
    for (const auto& [name, text] : refused)
        EXPECT_EQ (UpdateChecker::parseProductData ("Ferrin", text).versionName, "") << name;

    // Well-formed texts with the same ingredients still parse.
    const std::vector<std::pair<std::string, juce::String>> accepted {
        { product + R"(,"n":-123456789012345,"m":1.5e-123456789,"s":"\u00e9 \xc3\xa9 -x 12345678901234567890"})", "1" },
        { R"({"products":[{"product_name":"Ferrin","versions":[{"version_name":- 12}]}]})", "-12" },
    };
    // The twenty-digit run refused above as a number passes here inside a string, and a nine-digit
    // exponent passes where a ten-digit one did not. A blank between '-' and the digits is
    // accepted and dropped, giving "-12".
    for (const auto& [text, version] : accepted)
        EXPECT_EQ (UpdateChecker::parseProductData ("Ferrin", text).versionName, version) << text;
}

TEST (UpdateCheckerParseProductData, ModestNestingAndBracketsInStringsStillParse)
{
    // 60 levels of padding around a valid product list, and brackets inside texts that do not nest.
    const std::string padding = nested (58);
    // The brackets in link and download_url never close, so counting them as nesting would leave
    // the depth wrong. The apostrophe must not open a string of its own, nor the escaped quote end
    // the one it is in.
    const std::string json = R"({"pad":)" + padding + R"(,"products":[{"product_name":"Ferrin","link":"[[[[{{{{'",)"
        + R"("versions":[{"version_name":"1.2","download_url":"\"[[[["}]}]})";
    const auto data = UpdateChecker::parseProductData ("Ferrin", json);
    EXPECT_EQ (data.versionName, "1.2");
    EXPECT_EQ (data.downloadUrl, "\"[[[[");
    EXPECT_EQ (data.link, "[[[[{{{{'");
}
} // namespace
