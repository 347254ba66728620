/*
 * Hashes a buffer to 64 bits. Checksum runs 32-byte blocks through four lanes, folds the lanes and
 * the size together, then takes the last 0 to 31 bytes singly. Words are read little-endian, so
 * hosts of either byte order agree.
 */
#include "engine/dynamics/snapshot/peSnapshotBytes.h"

namespace peSnapshotBytes
{

namespace
{

constexpr uint64_t pe_prime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t pe_prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t pe_prime3 = 0x165667B19E3779F9ULL;

// bits must stay within 1 to 63, since shifting by 64 is undefined.
uint64_t Rotate(uint64_t x, int32 bits)
{
    return (x << bits) | (x >> (64 - bits));
}

uint64_t Lane(uint64_t lane, uint64_t word)
{
    lane += word * pe_prime2;
    lane = Rotate(lane, 31);
    return lane * pe_prime1;
}

uint64_t Word(const uint8* p)
{
    // Copied because p need not be aligned.
    uint64_t word;
    memcpy(&word, p, sizeof(word));
    return ToLittle(word);
}

} // namespace

uint64_t Checksum(const uint8* data, size_t size)
{
    uint64_t lanes[4] = {pe_prime1 + pe_prime2, pe_prime2, 0, 0 - pe_prime1};
    size_t at = 0;
    // For 70 bytes this takes two blocks and leaves at = 64, so six bytes remain.
    for (; size - at >= 32; at += 32)
    {
        lanes[0] = Lane(lanes[0], Word(data + at));
        lanes[1] = Lane(lanes[1], Word(data + at + 8));
        lanes[2] = Lane(lanes[2], Word(data + at + 16));
        lanes[3] = Lane(lanes[3], Word(data + at + 24));
    }
    uint64_t hash = Rotate(lanes[0], 1) + Rotate(lanes[1], 7) + Rotate(lanes[2], 12) +
                    Rotate(lanes[3], 18) + uint64_t(size) * pe_prime3;
    for (; at < size; ++at)
    {
        hash ^= uint64_t(data[at]) * pe_prime3;
        hash = Rotate(hash, 11) * pe_prime1;
    }
    // Final mixing so that the last bytes reach every bit.
    hash ^= hash >> 33;
    hash *= pe_prime2;
    hash ^= hash >> 29;
    hash *= pe_prime3;
    hash ^= hash >> 32;
    return hash;
}

} // namespace peSnapshotBytes
