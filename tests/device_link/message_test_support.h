#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device_link/message_factory.h"
#include "device_link/messages/all_messages.h"
#include "device_link/messages/message_catalogue.h"

namespace ferrin::testing
{
using Bytes = std::vector<uint8_t>;

inline Bytes payloadOf (const norvane::MidiRpcMessage& m) { return Bytes (m.data.begin() + 5, m.data.end()); }

inline std::string hex (const Bytes& bytes)
{
    std::string s;
    char b[4];
    for (auto v : bytes)
    {
        std::snprintf (b, sizeof (b), "%02X ", v);
        s += b;
    }
    return s;
}

inline Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}

inline Bytes text (const std::string& s, bool terminated = true)
{
    Bytes b (s.begin(), s.end());
    if (terminated)
        b.push_back (0);
    return b;
}

// A received message: header seqNr 0x1234, answeredSeqNr 0x0007, the id, the payload; through
// the generic message and the factory, as the transports do.
inline std::shared_ptr<norvane::MidiRpcMessage> receive (uint8_t id, const Bytes& payload)
{
    Bytes bytes { 0x12, 0x34, 0x00, 0x07, id };
    bytes.insert (bytes.end(), payload.begin(), payload.end());
    return norvane::createConcreteRpcMessage (norvane::createGenericRpcMessage (bytes));
}

// The parsed message as T; fails the test (and returns a default-parsed T) when it is not one.
template <class T> T as (const std::shared_ptr<norvane::MidiRpcMessage>& m)
{
    auto concrete = std::dynamic_pointer_cast<T> (m);
    EXPECT_NE (concrete, nullptr) << "not a " << typeid (T).name();
    if (concrete == nullptr)
        return T (norvane::MidiRpcMessage (Bytes { 0, 0, 0, 0, T::commandId }));
    return *concrete;
}

template <class T> typename T::Data recordOf (uint8_t id, const Bytes& payload) { return as<T> (receive (id, payload)).getData(); }
} // namespace ferrin::testing
