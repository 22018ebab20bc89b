#pragma once

#include <functional>
#include <string>

#include <juce_core/juce_core.h>

namespace InternalThread
{
// A named juce::Thread that runs one function once. The owner starts it, asks it to exit (the
// function polls threadShouldExit) and waits for it before destroying it.
class EvenMoreInternalThread : public juce::Thread
{
public:
    EvenMoreInternalThread (const std::string& name, std::function<void()> body);
    ~EvenMoreInternalThread() override;

    void run() override;

private:
    std::function<void()> body;
};
} // namespace InternalThread
