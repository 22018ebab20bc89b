#pragma once

// A job manager that does nothing, for tests and benchmarks of the facade's planning: derive and
// override addJob and addFailedTask to see what is queued (planning steps call them from the
// facade's pool thread).

#include "jobs/ferrin_manager_ifc.h"

namespace ferrin::testing
{
struct QuietJobManager : FerrinManagerIfc
{
    void addListener (Listener*) override {}
    void removeListener (Listener*) override {}
    void removeTask (int) override {}
    void clearAll() override {}
    void clearFinished() override {}
    void createDirectory (int, juce::String, std::function<void()>, std::function<void()>) override {}
    void deleteFile (int, juce::String, std::function<void()>) override {}
    void renameFile (int, juce::String, juce::String, std::function<void()>) override {}
    void renameData (Locurl, std::function<void()>) override {}
    void addJob (int, Locurl, Locurl, bool) override {}
    void addFailedTask (int, Locurl, Locurl, juce::String) override {}
};
} // namespace ferrin::testing
