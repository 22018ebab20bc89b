#include "app/application_main.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "services/environment_folders.h"
#include "services/http_client.h"
#include "services/url_launcher.h"

namespace
{
LaunchArguments& keptArguments()
{
    static LaunchArguments arguments;
    return arguments;
}

juce::StringArray& keptEnvironmentWarnings()
{
    static juce::StringArray warnings;
    return warnings;
}
} // namespace

const LaunchArguments& launchArguments()
{
    return keptArguments();
}

const juce::StringArray& environmentWarnings()
{
    return keptEnvironmentWarnings();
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

    // First: it changes the environment, which is safe only while no other thread runs, and the
    // application object's first members already name folders under the home folder.
    const auto environment = EnvironmentFolders::settle();
    if (environment.refusal.isNotEmpty())
    {
        std::cerr << environment.refusal << std::endl;
        // Started from a desktop menu, nobody reads standard error (as for the launch's other refusals).
        if (const auto* display = std::getenv ("DISPLAY"); display != nullptr && *display != 0)
            (void) UrlLauncher::notifyDesktop ("Ferrin", environment.refusal); // standard error has it too
        return 1;
    }
    keptEnvironmentWarnings() = environment.warnings;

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
