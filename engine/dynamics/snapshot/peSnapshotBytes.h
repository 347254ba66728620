#ifndef PE_SNAPSHOT_BYTES_H
#define PE_SNAPSHOT_BYTES_H

#include "engine/common/peMath.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The snapshot's field encoding: every value little-endian, floats by their bit pattern, so
// that a snapshot reads the same on every build. The hosts Pendra builds for are all
// little-endian; a big-endian host swaps each field.

namespace peSnapshotBytes
{

constexpr bool pe_hostIsLittleEndian()
{
#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return false;
#else
    return true;
#endif
}

template <typename T> inline T ToLittle(T value)
{
    if (!pe_hostIsLittleEndian())
    {
        unsigned char bytes[sizeof(T)];
        memcpy(bytes, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T) / 2; ++i)
        {
            unsigned char swap = bytes[i];
            bytes[i] = bytes[sizeof(T) - 1 - i];
            bytes[sizeof(T) - 1 - i] = swap;
        }
        memcpy(&value, bytes, sizeof(T));
    }
    return value;
}

/// Appends fields to a byte vector. The vector grows in large steps and is cut to the bytes
/// written by Finish, so a field costs a bounds check and a copy.
class Writer
{
public:
    explicit Writer(std::vector<uint8>* bytes) : m_bytes(bytes), m_used(bytes->size()) {}

    template <typename T> void Put(T value)
    {
        value = ToLittle(value);
        if (m_bytes->size() - m_used < sizeof(T))
        {
            Grow(sizeof(T));
        }
        memcpy(m_bytes->data() + m_used, &value, sizeof(T));
        m_used += sizeof(T);
    }

    void U8(uint32 value) { Put(uint8(value)); }
    void U16(uint32 value) { Put(uint16(value)); }
    void I16(int32 value) { Put(int16(value)); }
    void U32(uint32 value) { Put(value); }
    void I32(int32 value) { Put(value); }
    void U64(uint64_t value) { Put(value); }
    void F32(float32 value) { Put(value); }
    void Bool(bool value) { Put(uint8(value ? 1 : 0)); }
    void Vec2(const peVec2& v)
    {
        F32(v.x);
        F32(v.y);
    }

    /// Makes room for at least bytes more.
    void Reserve(size_t bytes)
    {
        if (m_bytes->size() - m_used < bytes)
        {
            Grow(bytes);
        }
    }

    /// Overwrites a field written earlier at offset.
    template <typename T> void PutAt(size_t offset, T value)
    {
        value = ToLittle(value);
        memcpy(m_bytes->data() + offset, &value, sizeof(T));
    }

    size_t Size() const { return m_used; }
    uint8* Data() { return m_bytes->data(); }

    /// Cuts the vector to the bytes written.
    void Finish() { m_bytes->resize(m_used); }

private:
    void Grow(size_t bytes)
    {
        size_t size = m_bytes->size() * 2;
        if (size < m_used + bytes)
        {
            size = m_used + bytes + 4096;
        }
        m_bytes->resize(size);
    }

    std::vector<uint8>* m_bytes;
    size_t m_used;
};

/// Reads fields from a buffer; reading past its end yields zeros and marks the reader failed,
/// so a caller checks once after a run of reads.
class Reader
{
public:
    Reader(const uint8* data, size_t size) : m_data(data), m_size(size), m_at(0), m_failed(false)
    {
    }

    template <typename T> T Get()
    {
        T value;
        if (m_size - m_at < sizeof(T))
        {
            m_failed = true;
            m_at = m_size;
            memset(&value, 0, sizeof(T));
            return value;
        }
        memcpy(&value, m_data + m_at, sizeof(T));
        m_at += sizeof(T);
        return ToLittle(value);
    }

    uint32 U8() { return Get<uint8>(); }
    uint32 U16() { return Get<uint16>(); }
    int32 I16() { return Get<int16>(); }
    uint32 U32() { return Get<uint32>(); }
    int32 I32() { return Get<int32>(); }
    uint64_t U64() { return Get<uint64_t>(); }
    float32 F32() { return Get<float32>(); }
    peVec2 Vec2()
    {
        float32 x = F32();
        float32 y = F32();
        return peVec2(x, y);
    }

    /// Bytes not read yet.
    size_t Remaining() const { return m_size - m_at; }
    size_t Offset() const { return m_at; }
    void Seek(size_t offset) { m_at = offset <= m_size ? offset : m_size; }
    bool Failed() const { return m_failed; }

private:
    const uint8* m_data;
    size_t m_size;
    size_t m_at;
    bool m_failed;
};

/// A 64-bit hash of the bytes, four lanes of eight bytes at a time so that checking a large
/// snapshot costs little next to reading it.
uint64_t Checksum(const uint8* data, size_t size);

} // namespace peSnapshotBytes

#endif
