/*
 * Sorts the known method names into those a device listed and the rest, then writes the two groups
 * as true and false properties on its node. A tree passed by value still refers to the caller's
 * node, so the changes show there.
 */
#include "state/method_support.h"

#include <algorithm>

#include "base/thread_checks.h"
#include "state/method_names.h"

MethodSupport methodSupportFromIds (const std::vector<uint8_t>& supportedIds)
{
    MethodSupport support;
    for (auto id : supportedIds)
        if (auto name = rpcMethodIdentifierFromId (id); name.isValid())
            support.supported.push_back (name);

    // Going through the full list gives each name the device did not list an entry here, so that a
    // true left from an earlier answer is overwritten with false.
    for (const auto& name : rpcMethodIds)
        if (std::find (support.supported.begin(), support.supported.end(), name) == support.supported.end())
            support.unsupported.push_back (name);

    return support;
}

void applyMethodSupport (juce::ValueTree deviceNode, const MethodSupport& support)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    for (const auto& name : support.unsupported)
        deviceNode.setProperty (name, false, nullptr);
    for (const auto& name : support.supported)
        deviceNode.setProperty (name, true, nullptr);
}

void removeMethodProperties (juce::ValueTree deviceNode)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    for (const auto& name : rpcMethodIds)
        deviceNode.removeProperty (name, nullptr);
}
