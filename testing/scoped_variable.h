#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include <juce_core/juce_core.h>

namespace ferrin::testing
{
// An environment variable set (or, with nullptr, unset) for the programs a test starts, put back as
// it was after it.
class ScopedVariable
{
public:
    ScopedVariable (const char* variableName, const char* value) : name (variableName)
    {
        if (const auto* previous = std::getenv (name))
            kept = previous;
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedVariable()
    {
        if (kept)
            ::setenv (name, kept->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> kept;
    JUCE_DECLARE_NON_COPYABLE (ScopedVariable)
};
} // namespace ferrin::testing
