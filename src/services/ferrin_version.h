#pragma once

// The version shown and sent everywhere (log, footer, about box, usage ping, update check, crash
// reports). The framework's application version is a different number and is not this one.
namespace ferrin
{
inline constexpr const char* shownVersion = "1.10.4";
} // namespace ferrin
