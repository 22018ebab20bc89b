#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// The X11 CLIPBOARD selection with content types of our own choosing (JUCE's clipboard offers and
// reads plain text only). Each call opens its own connection to the display named by DISPLAY.
namespace X11Selection
{
// Takes the clipboard and serves each target (e.g. "text/uri-list") with its bytes until another
// program takes it. False when there is no display or the clipboard cannot be taken.
[[nodiscard]] bool offer (std::map<std::string, std::string> contentByTarget);

// The clipboard's content as one target, read through the owner (incremental transfers included).
// Nothing when there is no display or owner, the owner refuses or does not answer in time, or the
// content exceeds maxBytes.
std::optional<std::string> request (const std::string& target, size_t maxBytes);

// The targets the clipboard's owner offers (its answer to "TARGETS"); nothing when there is no
// owner or it does not answer.
std::optional<std::vector<std::string>> targets();
} // namespace X11Selection
