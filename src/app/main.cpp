/*
 * Starts the program by handing runApplication the command line and an application factory.
 */
#include "app/application_main.h"
#include "app/stashwell_application.h"

namespace
{
juce::JUCEApplicationBase* createFerrin()
{
    return new StashwellApplication();
}
} // namespace

int main (int argc, char* argv[])
{
    return runApplication (argc, argv, createFerrin);
}
