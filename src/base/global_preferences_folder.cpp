/*
 * Only builds the path; the folder is not created here.
 */
#include "base/global_preferences_folder.h"

juce::File sharedAmbrelFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Norvane Ambrel");
}
