#ifndef PE_SNAPSHOT_H
#define PE_SNAPSHOT_H

#include "engine/common/peSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class peBody;
class peFixture;
class peJoint;
class peWorld;

// A snapshot is the whole state of a world between steps as a versioned little-endian binary
// buffer: bodies, fixtures, joints with their accumulated impulses, contacts with their
// manifolds and warm-start impulses, the broad-phase tree and its pending moves, sleep timers,
// the world's switches and the previous step length. A world restored from it continues bit
// for bit as the saved world would have, on every build (the engine's arithmetic is the same
// everywhere), so a snapshot written natively restores in the browser build too.
//
// Not saved: user data pointers, listeners, the contact filter and the debug draw. They stay as
// the target world has them; a restore names every object it made to a peSnapshotListener so
// the program can attach its own data again.
//
// Objects are numbered from the oldest: body 0 is the first body created that still exists
// (the last one in GetBodyList), joint 0 likewise; fixture j of a body is the j-th in its
// GetFixtureList order.

/// Told about each object a restore made, with its index in the snapshot.
class peSnapshotListener
{
public:
    virtual ~peSnapshotListener() {}
    virtual void RestoredBody(peBody* body, int32 index) { peNotUsed(body), peNotUsed(index); }
    virtual void RestoredFixture(peFixture* fixture, int32 bodyIndex, int32 index)
    {
        peNotUsed(fixture), peNotUsed(bodyIndex), peNotUsed(index);
    }
    virtual void RestoredJoint(peJoint* joint, int32 index) { peNotUsed(joint), peNotUsed(index); }
};

/// What the fixed header of a snapshot says.
struct peSnapshotInfo
{
    uint32 formatVersion;      ///< the layout of the payload
    peVersionRecord engine;    ///< the engine version that wrote it
    uint64_t payloadBytes;      ///< bytes after the header
    int32 bodyCount;           ///< bodies in the snapshot
    int32 jointCount;          ///< joints in the snapshot
    int32 contactCount;        ///< contacts in the snapshot
};

/// The format version this build writes and the only one it reads.
/// Version 2 added the solver settings (the solver choice, sub-steps and stiffness).
constexpr uint32 pe_snapshotFormatVersion = 2;

/// Bytes of the fixed header in front of the payload.
constexpr size_t pe_snapshotHeaderBytes = 48;

/// Writes the state of world into bytes (replacing what it held, keeping its capacity so a
/// program saving every frame allocates nothing). False, with bytes emptied, while the world
/// is locked (inside Step).
bool peSaveSnapshot(const peWorld* world, std::vector<uint8>* bytes);

/// Replaces the whole state of world with the snapshot's. The bytes are checked completely
/// first: a truncated, corrupted, oversized or foreign buffer, or one of another format
/// version, is refused (false, with the reason in message when given) and the world is left
/// exactly as it was. Restoring into the world the snapshot came from (a rollback) keeps each
/// body, fixture and joint that exists at the same index (a joint of the same kind) as the
/// same object with its user data, so pointers the program holds to them stay valid; other
/// objects are freed or made. The match is by index: a body destroyed after the snapshot moves
/// the newer bodies' indices, and their objects then take other bodies' states. No destruction or contact listener is called; listener, when
/// given, is told about every restored object after the world is complete. Refused while the
/// world is locked.
bool peRestoreSnapshot(peWorld* world, const void* data, size_t size,
                       peSnapshotListener* listener = nullptr, std::string* message = nullptr);

/// Reads and checks the header and checksum only; false with the reason as above.
bool peReadSnapshotInfo(const void* data, size_t size, peSnapshotInfo* info,
                        std::string* message = nullptr);

#endif
