#ifndef PE_SNAPSHOT_TEST_SUPPORT_H
#define PE_SNAPSHOT_TEST_SUPPORT_H

// What the snapshot tests share: saving, stepping, and resealing a changed buffer.

#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/snapshot/peSnapshot.h"
#include "engine/dynamics/snapshot/peSnapshotBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace peSnapshotTest
{

constexpr float32 pe_dt = 1.0f / 60.0f;

inline std::vector<uint8> Save(const peWorld& world)
{
    std::vector<uint8> bytes;
    EXPECT_TRUE(peSaveSnapshot(&world, &bytes));
    return bytes;
}

inline void StepWorld(peWorld* world, int32 steps)
{
    for (int32 i = 0; i < steps; ++i)
    {
        world->Step(pe_dt, 8, 3);
    }
}

/// Writes the payload length and checksum that match the bytes as they are now.
inline void Reseal(std::vector<uint8>* bytes)
{
    uint64_t payload = bytes->size() - pe_snapshotHeaderBytes;
    memcpy(bytes->data() + 32, &payload, sizeof(payload));
    uint64_t checksum =
        peSnapshotBytes::Checksum(bytes->data() + pe_snapshotHeaderBytes, size_t(payload));
    memcpy(bytes->data() + 40, &checksum, sizeof(checksum));
}

} // namespace peSnapshotTest

#endif
