#pragma once

#include <functional>

#include <juce_core/juce_core.h>

class UpdateChecker;

// The web page of a device's firmware: the link of the product "<model name> OS" in the update
// service's last answer, or the maker's web site (a build setting) when there is none.
juce::String firmwareLinkFor (int productType, const UpdateChecker& checker);

// Opens that page through the no-shell launcher (or the opener given). A link from the products
// list is outside input: one that is not a plain https link is refused there and opens nothing.
[[nodiscard]] bool openFirmwareLink (int productType, const UpdateChecker& checker,
                                     const std::function<bool (const juce::String&)>& open = {});
