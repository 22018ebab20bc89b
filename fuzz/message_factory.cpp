// Arbitrary bytes into createConcreteRpcMessage for every command id.
//
// The first input byte picks the id (all 256 values, so the 122 classes and the holes), the next
// two the answered sequence number, and the rest is the payload. The target checks that the
// factory returns an object of the catalogue's class (or the generic message itself), that the
// header and bytes are kept, and that the parse constructor never reads past the payload. A
// response's record is rebuilt into bytes and parsed again, which exercises the build
// constructors on every record a device can make us hold.
//
// Allocations are bounded by the caps (maxBlockZeroFill, maxEntriesPastPayload): the target sets
// libFuzzer's -malloc_limit_mb to 8 unless the command line gives one, so a single allocation
// beyond that is reported as a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "device_link/message_factory.h"
#include "device_link/messages/message_catalogue.h"

// Only libFuzzer reads options; the normal suite replays inputs without it (tests/fuzz).
#ifndef FERRIN_FUZZ_REPLAY
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp ((*argv)[i], "-malloc_limit_mb=", 17) == 0)
            return 0;
    static std::vector<char*> args;
    static char limit[] = "-malloc_limit_mb=8";
    args.assign (*argv, *argv + *argc);
    args.insert (args.begin() + 1, limit);
    args.push_back (nullptr);
    *argc += 1;
    *argv = args.data();
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t id = data[0];
    const uint8_t header[] { 0x12, 0x34, data[1], data[2], id };
    std::vector<uint8_t> bytes (std::begin (header), std::end (header));
    bytes.resize (sizeof (header) + size - 3);
    if (size > 3)
        std::memcpy (bytes.data() + sizeof (header), data + 3, size - 3);

    auto generic = norvane::createGenericRpcMessage (bytes);
    if (generic == nullptr)
        std::abort();
    const auto* genericAddress = generic.get();
    const auto concrete = norvane::createConcreteRpcMessage (std::move (generic));
    if (concrete == nullptr || concrete->id != id || concrete->data != bytes || concrete->getSeqNr() != 0x1234
        || concrete->getAnsweredSeqNr() != ((data[1] << 8) | data[2]))
        std::abort();
    if (concrete->readPos < 5 || concrete->readPos > static_cast<int32_t> (bytes.size()))
        std::abort();

    const auto* entry = norvane::findRpcCatalogueEntry (id);
    if (entry == nullptr)
    {
        if (concrete.get() != genericAddress)
            std::abort();
        return 0;
    }
    if (! entry->isInstance (*concrete))
        std::abort();

    // Parsing the same bytes again reads the same way.
    const auto again = entry->parse (norvane::MidiRpcMessage (bytes));
    if (again == nullptr || again->readPos != concrete->readPos)
        std::abort();

    // A response's record, however odd, goes back through its build constructor.
    if (entry->rebuild != nullptr)
    {
        const auto rebuilt = entry->rebuild (*concrete);
        if (rebuilt == nullptr || rebuilt->id != id || ! entry->isInstance (*rebuilt)
            || rebuilt->getAnsweredSeqNr() != concrete->getAnsweredSeqNr())
            std::abort();
        // Parse constructors take a generic message (read position 5), not a built one (0).
        const auto reparsed = entry->parse (norvane::MidiRpcMessage (rebuilt->data));
        if (reparsed == nullptr || reparsed->readPos != static_cast<int32_t> (rebuilt->data.size()))
            std::abort(); // a built response is read to its last byte
    }
    return 0;
}
