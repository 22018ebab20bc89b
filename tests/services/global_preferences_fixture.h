#pragma once

#include <atomic>
#include <map>

#include <gtest/gtest.h>

#include "services/global_preferences.h"
#include "services/global_preferences_file.h"
#include "testing/message_pump.h"

// A preferences folder of its own per test, with an absent all-users file.
struct GlobalPreferencesTest : ::testing::Test
{
    juce::TemporaryFile temp;
    juce::File folder;

    void SetUp() override { ASSERT_TRUE ((folder = temp.getFile()).createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File settingsFile() const { return folder.getChildFile ("Global.settings"); }

    // Tests drive the cycles with reload() unless they ask for a short poll period.
    GlobalPreferences::Options options (int pollPeriodMs = 600000, int lockWaitMs = 250) const
    {
        GlobalPreferences::Options o;
        o.folder = folder;
        o.commonFile = folder.getChildFile ("all users").getChildFile ("Global.settings");
        o.pollPeriodMs = pollPeriodMs;
        o.lockWaitMs = lockWaitMs;
        return o;
    }

    void writeSettings (const std::map<juce::String, juce::String>& values) const { writeSettingsTo (settingsFile(), values); }

    static void writeSettingsTo (const juce::File& file, const std::map<juce::String, juce::String>& values)
    {
        juce::StringPairArray pairs (false);
        for (const auto& [k, v] : values)
            pairs.set (k, v);
        ASSERT_TRUE (GlobalPreferencesFile::write (pairs, file));
    }

    // What the file holds now, read as JUCE's PropertiesFile reads it.
    juce::String stored (const juce::String& key) const
    {
        juce::PropertiesFile::Options o;
        o.millisecondsBeforeSaving = -1;
        juce::PropertiesFile file (settingsFile(), o);
        return file.getValue (key, "<absent>");
    }
};

struct CountingListener : GlobalPreferencesIfc::Listener
{
    std::atomic<int> calls { 0 };
    void globalPreferencesChanged() override { ++calls; }
};
