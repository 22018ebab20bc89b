#include "device_link/message_factory.h"

#include "device_link/messages/message_catalogue.h"

namespace norvane
{
std::shared_ptr<MidiRpcMessage> createConcreteRpcMessage (std::shared_ptr<MidiRpcMessage> generic)
{
    if (generic == nullptr)
        return {};
    if (const auto* entry = findRpcCatalogueEntry (generic->id))
        return entry->parse (*generic); // the generic message is released when `generic` goes
    return generic;
}
} // namespace norvane
