/*
 * Waits for the message queue to drain by posting a marker and pumping until it has run.
 */
#include "testing/ui/posted_messages.h"

#include "testing/message_pump.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace ferrin::testing
{
bool runPostedMessages()
{
    // Shared with the marker, which may outlive a wait that gave up.
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });
    return pumpUntil ([done] { return done->load(); });
}
} // namespace ferrin::testing
