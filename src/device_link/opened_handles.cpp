/*
 * Recognises an answer to an open by its concrete message type and takes the handle from its
 * record if the open succeeded. One function returns just the handle, the other builds the
 * matching close request; both go through openedHandle, so they agree on what counts as opened.
 */
#include "device_link/opened_handles.h"

#include "device_link/messages/all_messages.h"

namespace norvane::midi_rpc
{
namespace
{
template <class Response>
std::optional<uint32_t> openedHandle (const MidiRpcMessage& answer)
{
    const auto* response = dynamic_cast<const Response*> (&answer);
    if (response == nullptr)
        return std::nullopt;
    const auto record = response->getData();
    // Records with a status field opened something only if it is 1; the others have ok, where any
    // non-zero value will do. The choice is made at compile time because a record need not have
    // both fields.
    if constexpr (requires { record.status; })
    {
        if (record.status != 1)
            return std::nullopt;
    }
    else if (record.ok == 0)
    {
        return std::nullopt;
    }
    return record.handle;
}
} // namespace

std::optional<uint32_t> handleOpenedBy (const MidiRpcMessage& answer)
{
    // The list is built before the loop starts, so all six types are tried each time and the first
    // one holding a handle wins.
    for (const auto& found : { openedHandle<MidiRpcFsSampleOpenFileForReadResponse> (answer),
                               openedHandle<MidiRpcFsRawOpenFileForReadResponse> (answer),
                               openedHandle<MidiRpcFsSampleOpenFileForWriteResponse> (answer),
                               openedHandle<MidiRpcFsRawOpenFileForWriteResponse> (answer),
                               openedHandle<MidiRpcDataReadOpenResponse> (answer),
                               openedHandle<MidiRpcDataWriteOpenResponse> (answer) })
        if (found.has_value())
            return found;
    return std::nullopt;
}

std::shared_ptr<MidiRpcMessage> closingOfHandleOpenedBy (const MidiRpcMessage& answer)
{
    // The type is tested again for each kind because the handle number alone does not tell which
    // close request it needs. Writer closes take a second argument, 0 here, to close the file
    // empty.
    if (const auto h = openedHandle<MidiRpcFsSampleOpenFileForReadResponse> (answer))
        return std::make_shared<MidiRpcFsSampleCloseFileReaderRequest> (*h);
    if (const auto h = openedHandle<MidiRpcFsRawOpenFileForReadResponse> (answer))
        return std::make_shared<MidiRpcFsRawCloseFileReaderRequest> (*h);
    if (const auto h = openedHandle<MidiRpcFsSampleOpenFileForWriteResponse> (answer))
        return std::make_shared<MidiRpcFsSampleCloseFileWriterRequest> (*h, 0u);
    if (const auto h = openedHandle<MidiRpcFsRawOpenFileForWriteResponse> (answer))
        return std::make_shared<MidiRpcFsRawCloseFileWriterRequest> (*h, 0u);
    if (const auto h = openedHandle<MidiRpcDataReadOpenResponse> (answer))
        return std::make_shared<MidiRpcDataReadCloseRequest> (*h);
    if (const auto h = openedHandle<MidiRpcDataWriteOpenResponse> (answer))
        return std::make_shared<MidiRpcDataWriteCloseRequest> (*h, 0u);
    return nullptr;
}
} // namespace norvane::midi_rpc
