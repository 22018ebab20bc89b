/*
 * Follows a LookAndFeelNorvane as it becomes JUCE's default and stops being it. Installing moves
 * the object into the caller's unique_ptr, raises its base font height from 10 to 12 and makes it
 * the default; uninstalling empties that pointer and gives up the default only if this object
 * still holds it. The default is shared by the whole process, so each test uninstalls what it
 * installed.
 */
#include "ui/look_and_feel_installation.h"

#include <gtest/gtest.h>

namespace
{
bool isDefault (const juce::LookAndFeel* lookAndFeel)
{
    return &juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel;
}

TEST (LookAndFeelInstallation, BaseHeightIsTenUntilInstalledThenTwelve)
{
    std::unique_ptr<LookAndFeelNorvane> owner;
    auto fresh = std::make_unique<LookAndFeelNorvane>();
    // Kept because the move below empties fresh, while the object itself stays at the same
    // address.
    auto* lookAndFeel = fresh.get();
    EXPECT_FLOAT_EQ (lookAndFeel->baseFontHeight, 10.0f);
    EXPECT_FALSE (isDefault (lookAndFeel));

    installLookAndFeel (owner, std::move (fresh));
    EXPECT_EQ (owner.get(), lookAndFeel);
    EXPECT_FLOAT_EQ (lookAndFeel->baseFontHeight, 12.0f);
    EXPECT_TRUE (isDefault (lookAndFeel));

    // A component without a look-and-feel of its own uses the default one.
    juce::Component component;
    EXPECT_EQ (&component.getLookAndFeel(), lookAndFeel);

    uninstallLookAndFeel (owner);
    EXPECT_EQ (owner, nullptr);
    // Asks for the type, not the address: the installed object is deleted by now.
    EXPECT_FALSE (dynamic_cast<LookAndFeelNorvane*> (&juce::LookAndFeel::getDefaultLookAndFeel()));
    EXPECT_FALSE (dynamic_cast<LookAndFeelNorvane*> (&component.getLookAndFeel()));
}

TEST (LookAndFeelInstallation, ASecondInstallationReplacesTheFirst)
{
    std::unique_ptr<LookAndFeelNorvane> owner;
    installLookAndFeel (owner, std::make_unique<LookAndFeelNorvane>());
    // Turns null when its object is deleted, so the deletion can be checked without touching freed
    // memory.
    juce::WeakReference<juce::LookAndFeel> first (owner.get());

    auto second = std::make_unique<LookAndFeelNorvane>();
    auto* secondPtr = second.get();
    installLookAndFeel (owner, std::move (second));

    EXPECT_EQ (first.get(), nullptr); // deleted
    EXPECT_EQ (owner.get(), secondPtr);
    EXPECT_TRUE (isDefault (secondPtr));
    uninstallLookAndFeel (owner);
}

TEST (LookAndFeelInstallation, UninstallingNothingOrANonDefaultIsHarmless)
{
    std::unique_ptr<LookAndFeelNorvane> empty;
    uninstallLookAndFeel (empty);
    EXPECT_EQ (empty, nullptr);

    std::unique_ptr<LookAndFeelNorvane> first, second;
    installLookAndFeel (first, std::make_unique<LookAndFeelNorvane>());
    installLookAndFeel (second, std::make_unique<LookAndFeelNorvane>());
    uninstallLookAndFeel (first); // no longer the default: the default stays
    EXPECT_EQ (first, nullptr);
    EXPECT_TRUE (isDefault (second.get()));
    uninstallLookAndFeel (second);
}
} // namespace
