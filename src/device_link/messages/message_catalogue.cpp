/*
 * Expands the command table into a constant array, a request row and then a response row for each
 * command, and finds rows by id byte. Each row holds pointers to templates instantiated for its
 * class, so a caller can parse, type-check or rebuild a message without naming that class.
 */
#include "device_link/messages/message_catalogue.h"

#include <array>
#include <typeinfo>

#include "device_link/messages/all_messages.h"

namespace norvane
{
namespace
{
template <class T> std::shared_ptr<MidiRpcMessage> parseAs (const MidiRpcMessage& generic)
{
    return std::make_shared<T> (generic); // one allocation for object and count
}

template <class T> bool isExactly (const MidiRpcMessage& message)
{
    // Compares the dynamic type, so an object of a class derived from T gives false, where a
    // dynamic_cast would accept it.
    return typeid (message) == typeid (T);
}

template <class T> std::shared_ptr<MidiRpcMessage> rebuildFromRecord (const MidiRpcMessage& parsed)
{
    // The reference form throws std::bad_cast when the message is of another class.
    const auto& response = dynamic_cast<const T&> (parsed);
    return std::make_shared<T> (response.getData(), response.getAnsweredSeqNr());
}

// The catalogue line's id must be the id the class is built with.
#define NORVANE_CHECK_IDS(id, Name, sent)                      \
    static_assert (MidiRpc##Name##Request::commandId == (id)); \
    static_assert (MidiRpc##Name##Response::commandId == ((id) | 0x80));
// A table id that disagrees with its class stops the build; 0x36, for example, needs a response
// class with 0xB6.
NORVANE_RPC_COMMANDS (NORVANE_CHECK_IDS)
#undef NORVANE_CHECK_IDS

#define NORVANE_CATALOGUE_ROWS(id, Name, sent)                                                           \
    RpcCatalogueEntry { (id), "MidiRpc" #Name "Request", RpcDirection::request, (sent),                  \
                        &parseAs<MidiRpc##Name##Request>, &isExactly<MidiRpc##Name##Request>, nullptr }, \
        RpcCatalogueEntry { (id) | 0x80, "MidiRpc" #Name "Response", RpcDirection::response, (sent),     \
                            &parseAs<MidiRpc##Name##Response>, &isExactly<MidiRpc##Name##Response>,      \
                            &rebuildFromRecord<MidiRpc##Name##Response> },

const std::array<RpcCatalogueEntry, 2 * rpcCommandCount> catalogue { { NORVANE_RPC_COMMANDS (NORVANE_CATALOGUE_ROWS) } };
#undef NORVANE_CATALOGUE_ROWS

struct IdIndex
{
    std::array<const RpcCatalogueEntry*, 256> byId {};
    IdIndex()
    {
        // Ids without a row keep their null pointer, so 0x08 finds nothing.
        for (const auto& entry : catalogue)
            byId[entry.id] = &entry;
    }
};
} // namespace

std::span<const RpcCatalogueEntry> rpcMessageCatalogue() { return catalogue; }

const RpcCatalogueEntry* findRpcCatalogueEntry (uint8_t id)
{
    // Built on the first call and shared by later ones; 256 slots cover every uint8_t, so no range
    // check is needed.
    static const IdIndex index;
    return index.byId[id];
}
} // namespace norvane
