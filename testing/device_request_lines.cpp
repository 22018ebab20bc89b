/*
 * Turns a request log into text: each entry's id selects a request type, the logged bytes are
 * parsed again as that type, and its fields are joined behind a fixed verb. An id without a case
 * yields no line, so the result can be shorter than the log, but its order is the log's.
 */
#include "testing/device_request_lines.h"

namespace ferrin::testing
{
using namespace norvane;

namespace
{
// Parses in two steps, first the raw bytes into a generic message and then that into the request
// type. The caller has to name the type that belongs to the logged id.
template <class Request> Request decoded (const LoggedRequest& logged)
{
    return Request (MidiRpcMessage (logged.bytes));
}

template <class Request> std::string pathLine (const char* verb, const LoggedRequest& logged)
{
    return std::string (verb) + " " + decoded<Request> (logged).path;
}

std::optional<std::string> lineFor (const LoggedRequest& r)
{
    switch (r.id)
    {
        case 0x10: return pathLine<MidiRpcFsSampleReadDirRequest> ("ReadDir", r);
        case 0x14: return pathLine<MidiRpcFsRawReadDirRequest> ("RawReadDir", r);
        case 0x11: return pathLine<MidiRpcFsSampleCreateDirRequest> ("CreateDir", r);
        case 0x15: return pathLine<MidiRpcFsRawCreateDirRequest> ("RawCreateDir", r);
        case 0x12: return pathLine<MidiRpcFsSampleDeleteDirRequest> ("DeleteDir", r);
        case 0x16: return pathLine<MidiRpcFsRawDeleteDirRequest> ("RawDeleteDir", r);
        case 0x20: return pathLine<MidiRpcFsSampleDeleteFileRequest> ("DeleteFile", r);
        case 0x24: return pathLine<MidiRpcFsRawDeleteFileRequest> ("RawDeleteFile", r);
        case 0x22: return pathLine<MidiRpcFsSampleGetFileInfoFromPathV1Request> ("FileInfo", r);
        case 0x26: return pathLine<MidiRpcFsRawGetFileInfoFromPathV1Request> ("RawFileInfo", r);
        case 0x5C: return pathLine<MidiRpcDataClearRequest> ("DataClear", r);
        case 0x21:
        // Both rename ids are read with the sample request type, which relies on the two sharing
        // one field layout; only the prefix, chosen from the id, tells them apart.
        case 0x25:
        {
            const auto rename = decoded<MidiRpcFsSampleRenameFileRequest> (r);
            return std::string (r.id == 0x21 ? "Rename " : "RawRename ") + rename.oldPath + " -> " + rename.newPath;
        }
        case 0x53:
        {
            const auto list = decoded<MidiRpcDataListRequest> (r);
            return "DataList " + list.path + " " + std::to_string (list.rangeStart) + ".." + std::to_string (list.rangeEnd);
        }
        // Move and copy likewise share the move request's layout of source and destination.
        case 0x5A:
        case 0x5B:
        {
            const auto slots = decoded<MidiRpcDataMoveRequest> (r);
            return std::string (r.id == 0x5A ? "DataMove " : "DataCopy ") + slots.source + " -> " + slots.destination;
        }
        case 0x5D:
        {
            const auto swap = decoded<MidiRpcDataSwapRequest> (r);
            return "DataSwap " + swap.first + " <-> " + swap.second;
        }
        default: return std::nullopt;
    }
}
} // namespace

std::vector<std::string> requestLines (const std::vector<LoggedRequest>& log)
{
    std::vector<std::string> lines;
    for (const auto& logged : log)
        if (auto line = lineFor (logged))
            lines.push_back (std::move (*line));
    return lines;
}
} // namespace ferrin::testing
