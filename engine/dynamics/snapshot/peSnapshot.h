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
//
// Identity: every body, fixture and joint carries its creation stamp (GetStamp) in the
// snapshot, and a restore matches objects by it (unless asked to match by position, below).
// For each saved object, the object of the target world with the same stamp (a joint also of
// the same kind between the same bodies, a fixture on the same body) is kept, pointer and user
// data included, and takes the saved state; a saved object the world no longer has (destroyed since the save) is
// made again with null user data and the saved stamp, so the next restore keeps it in turn;
// an object of the world the snapshot does not hold (created since the save) is destroyed.
// An object made again never takes the address of one the same restore destroyed.
// So after a rollback, a pointer the program kept to an object that existed at the save
// points at that object again, whatever was created or destroyed in between.
//
// A world built afresh (a level loaded again, a replay's scene set up anew) shares no stamp
// with the snapshot; restore into it with peSnapshotMatch::position to keep its objects by
// position instead: the k-th oldest body, the k-th fixture of a body, the k-th oldest joint
// (of the same kind, between the same bodies) take the saved state and keep their stamps.

/// How a restore pairs the snapshot's objects with the target world's.
enum class peSnapshotMatch
{
    stamp,   ///< by creation stamp: rollback into the world the snapshot came from
    position ///< by position from the oldest: a world built again the same way
};

/// Told about the objects a restore destroys (before it changes anything) and about every
/// object of the restored world, with its index in the snapshot (after the world is complete).
///
/// The fixtures and joints a restore destroys are announced to the world's destruction
/// listener (SayGoodbye), as when a body is destroyed with them; the bodies themselves to
/// RemovingBody here. Neither may change the world: it is locked meanwhile.
class peSnapshotListener
{
public:
    virtual ~peSnapshotListener() {}
    /// A body created since the save is about to be freed, with its fixtures and joints.
    virtual void RemovingBody(peBody* body) { peNotUsed(body); }
    /// Called for every restored body: a kept one still has its user data; one made again has
    /// none, and its stamp tells the program which of its objects it was.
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

/// The format version this build writes. Version 2 added the solver settings (the solver
/// choice, sub-steps and stiffness), version 3 each object's creation stamp.
constexpr uint32 pe_snapshotFormatVersion = 3;

/// The oldest version this build reads. A version 2 snapshot has no stamps: its objects are
/// always matched by position, as version 2 builds did.
constexpr uint32 pe_snapshotOldestFormatVersion = 2;

/// Bytes of the fixed header in front of the payload.
constexpr size_t pe_snapshotHeaderBytes = 48;

/// Writes the state of world into bytes (replacing what it held, keeping its capacity so a
/// program saving every frame allocates nothing). False, with bytes emptied, while the world
/// is locked (inside Step).
bool peSaveSnapshot(const peWorld* world, std::vector<uint8>* bytes);

/// Replaces the whole state of world with the snapshot's. The bytes are checked completely
/// first: a truncated, corrupted, oversized or foreign buffer, or one of a format version this
/// build does not read, is refused (false, with the reason in message when given) and the
/// world is left exactly as it was. Objects are matched by creation stamp (see above): those
/// the world still has stay the same objects, those destroyed since the save are made again,
/// those created since are destroyed, with the world's destruction listener and listener told
/// first. No contact listener is called: contacts are replaced, not ended or begun. listener,
/// when given, is then told about every restored object. Refused while the world is locked.
bool peRestoreSnapshot(peWorld* world, const void* data, size_t size,
                       peSnapshotListener* listener = nullptr, std::string* message = nullptr,
                       peSnapshotMatch match = peSnapshotMatch::stamp);

/// Reads and checks the header and checksum only; false with the reason as above.
bool peReadSnapshotInfo(const void* data, size_t size, peSnapshotInfo* info,
                        std::string* message = nullptr);

#endif
