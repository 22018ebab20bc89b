#include "app/application_main.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "services/http_client.h"

namespace
{
LaunchArguments& keptArguments()
{
    static LaunchArguments arguments;
    return arguments;
}
} // namespace

const LaunchArguments& launchArguments()
{
    return keptArguments();
}

int runApplication (int argc, char** argv, juce::JUCEApplicationBase::CreateInstanceFunction createApplication)
{
    // A reader that went away (a closed pipe on standard output, a socket's peer) would end the
    // program silently, without saving anything: writes fail with EPIPE instead. Programs started
    // from here get the default back (the browser launcher restores it).
    std::signal (SIGPIPE, SIG_IGN);
    // JUCE makes its holder of the current thread on first use, from whichever thread asks first,
    // and destroys it at exit: made here, before any thread starts, no other thread ever writes it.
    juce::Thread::getCurrentThread();

    auto& kept = keptArguments();
    kept.program = argc > 0 && argv[0] != nullptr ? argv[0] : "ferrin";
    for (int i = 1; i < argc; ++i)
        kept.files.emplace_back (argv[i]);

    juce::JUCEApplicationBase::createInstance = createApplication;
    const char* programOnly[] = { argc > 0 ? argv[0] : "ferrin", nullptr };
    const int status = juce::JUCEApplicationBase::main (1, programOnly);

    // A request abandoned at quit may still be inside the transport (a name lookup that a dead DNS
    // server never answers): the static destructors would tear the framework's transport state down
    // under it. Everything the program keeps is written by now.
    if (! HttpClient::waitForEveryRequestToEnd (0))
    {
        std::fflush (nullptr);
        std::_Exit (status);
    }
    return status;
}
