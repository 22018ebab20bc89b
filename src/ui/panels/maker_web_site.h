#pragma once

#include <juce_core/juce_core.h>

// The maker's web site, a build setting (FERRIN_WEBSITE_URL in src/CMakeLists.txt).
juce::URL getMakerWebSite();

// Opens a link in the default browser through UrlLauncher, never through a shell. A link that
// UrlLauncher refuses is logged and not opened; false then, or when the browser could not start.
[[nodiscard]] bool openInDefaultBrowser (const juce::URL& link);
