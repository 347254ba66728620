#ifndef PE_SNAPSHOT_PLAN_H
#define PE_SNAPSHOT_PLAN_H

#include "engine/collision/peDynamicTree.h"
#include "engine/dynamics/joints/peJoint.h"

#include <cstddef>
#include <string>
#include <vector>

// What the checking pass over a snapshot learns and the restoring pass uses: the counts, where
// the sections start, and the tree, decoded once.
struct peSnapshotPlan
{
    uint32 formatVersion = 0;
    int32 bodyCount = 0;
    int32 jointCount = 0;
    int32 contactCount = 0;
    int32 nodeCapacity = 0;
    int32 nodeCount = 0;
    int32 root = pe_nullNode;
    int32 freeList = pe_nullNode;
    int32 moveCount = 0;
    int32 proxyCount = 0;

    size_t bodiesOffset = 0; ///< payload offset of the first body record
    std::vector<peJointKind> jointKinds;
    std::vector<int32> jointBodyA, jointBodyB;
    /// Creation stamps, oldest object first; fixtures of all bodies in a row, body b's from
    /// fixtureStart[b] (one more entry at the end). Empty for version 2, which has none.
    std::vector<uint64_t> bodyStamps, fixtureStamps, jointStamps;
    std::vector<size_t> fixtureStart;
    std::vector<peBoxNode> nodes; ///< the pool; leaves' user data still null
    std::vector<int32> moves;
};

/// Checks a whole snapshot (header, checksum, every field and every cross reference) without
/// touching any world; on success plan holds what the restore needs and payload the bytes after
/// the header. On failure message says why.
bool peCheckSnapshot(const uint8* data, size_t size, peSnapshotPlan* plan, const uint8** payload,
                     size_t* payloadSize, std::string* message);

#endif
