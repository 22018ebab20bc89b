/*
 * Ties installing and uninstalling a look-and-feel to an object's lifetime, with both calls
 * working on the same member pointer.
 */
#include "testing/ui/scoped_look_and_feel.h"

#include "ui/look_and_feel_installation.h"

namespace ferrin::testing
{
ScopedNorvaneLookAndFeel::ScopedNorvaneLookAndFeel()
{
    installLookAndFeel (lookAndFeel, std::make_unique<LookAndFeelNorvane>());
}

ScopedNorvaneLookAndFeel::~ScopedNorvaneLookAndFeel()
{
    uninstallLookAndFeel (lookAndFeel);
}
} // namespace ferrin::testing
