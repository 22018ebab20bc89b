#pragma once

#include <cstdint>
#include <vector>

// Marks a class as not copyable.
class noncopyable
{
public:
    noncopyable() = default;
    virtual ~noncopyable() = default;
    noncopyable (const noncopyable&) = delete;
    noncopyable& operator= (const noncopyable&) = delete;
};

namespace Norvane
{
// Everything that accepts message bytes.
class AbstractOutputStream
{
public:
    virtual ~AbstractOutputStream() = default;
    virtual bool write (uint8_t byte) = 0;
    virtual bool flush() = 0;
    // Byte by byte through write(uint8_t); stops at the first refused byte.
    virtual bool write (const void* data, int length);
};

// Appends to a vector it does not own; never fails.
class VectorOutputStream : public AbstractOutputStream, public noncopyable
{
public:
    explicit VectorOutputStream (std::vector<uint8_t>* t) : target (t) {}

    void setTarget (std::vector<uint8_t>* newTarget) { target = newTarget; }

    using AbstractOutputStream::write;
    bool write (uint8_t byte) override;
    bool write (const void* data, int length) override;
    bool flush() override { return true; }

private:
    std::vector<uint8_t>* target;
};
} // namespace Norvane
