#ifndef PE_SNAPSHOT_LAYOUT_H
#define PE_SNAPSHOT_LAYOUT_H

#include "engine/dynamics/snapshot/peSnapshotBytes.h"

#include "engine/collision/peShape.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/solver/peSolverSettings.h"

// The header and the field encodings shared by the writer and the reader.
//
// Header, 48 bytes: magic "PESNAPSH", format version (u32), the byte-order mark 0x01020304
// (u32), the engine version (three i32), a reserved u32 (0), the payload's length (u64) and its
// checksum (u64). The payload: the world's fields and counts, the bodies oldest first each
// with its fixtures (shape, proxies), the joints oldest first, the contacts oldest first (each
// named by the proxy ids of its two children), every node of the tree's pool, the move buffer.
// Body contact and joint lists are not stored: they are the world's lists filtered by body.
// From version 3 each body, fixture and joint record starts with the object's creation stamp
// (u64; a joint's after its kind and bodies).

namespace peSnapshotLayout
{

constexpr char pe_magic[8] = {'P', 'E', 'S', 'N', 'A', 'P', 'S', 'H'};
constexpr uint32 pe_byteOrderMark = 0x01020304u;
constexpr size_t pe_checksumOffset = 40;
constexpr size_t pe_payloadSizeOffset = 32;

using peSnapshotBytes::Reader;
using peSnapshotBytes::Writer;

// Encodings of the value types the visits name.
inline void Encode(Writer& w, float32 v) { w.F32(v); }
inline void Encode(Writer& w, int32 v) { w.I32(v); }
inline void Encode(Writer& w, uint32 v) { w.U32(v); }
inline void Encode(Writer& w, uint16 v) { w.U16(v); }
inline void Encode(Writer& w, bool v) { w.Bool(v); }
inline void Encode(Writer& w, const peVec2& v) { w.Vec2(v); }
inline void Encode(Writer& w, const peVec3& v)
{
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
}
inline void Encode(Writer& w, const peMatrix22& m)
{
    w.Vec2(m.ex);
    w.Vec2(m.ey);
}
inline void Encode(Writer& w, const peMat33& m)
{
    Encode(w, m.ex);
    Encode(w, m.ey);
    Encode(w, m.ez);
}
inline void Encode(Writer& w, const peTransform& xf)
{
    w.Vec2(xf.p);
    w.F32(xf.q.s);
    w.F32(xf.q.c);
}
inline void Encode(Writer& w, const peMotionSweep& s)
{
    w.Vec2(s.localCenter);
    w.Vec2(s.c0);
    w.Vec2(s.c);
    w.F32(s.a0);
    w.F32(s.a);
    w.F32(s.alpha0);
}
inline void Encode(Writer& w, peLimitMode v) { w.U8(uint32(v)); }
inline void Encode(Writer& w, peJointKind v) { w.U8(uint32(v)); }
inline void Encode(Writer& w, peBodyType v) { w.U8(uint32(v)); }
inline void Encode(Writer& w, const peFilter& f)
{
    w.U16(f.categoryBits);
    w.U16(f.maskBits);
    w.I16(f.groupIndex);
}
inline void Encode(Writer& w, const peSolverSettings& s)
{
    w.I32(int32(s.kind));
    w.I32(s.subSteps);
    w.F32(s.contactHertz);
    w.F32(s.contactDampingRatio);
    w.F32(s.pushoutSpeed);
    w.F32(s.jointHertz);
    w.F32(s.jointDampingRatio);
    w.I32(s.jointIterations);
    w.I32(s.relaxIterations);
    w.F32(s.restitutionThreshold);
}
inline void Encode(Writer& w, const peJointBodyCache& c)
{
    w.I32(c.index);
    w.Vec2(c.localCenter);
    w.F32(c.invMass);
    w.F32(c.invI);
}

// Decodings: the same fields back, without checks (the checking pass ran first).
inline void Decode(Reader& r, float32* v) { *v = r.F32(); }
inline void Decode(Reader& r, int32* v) { *v = r.I32(); }
inline void Decode(Reader& r, uint32* v) { *v = r.U32(); }
inline void Decode(Reader& r, uint16* v) { *v = uint16(r.U16()); }
inline void Decode(Reader& r, bool* v) { *v = r.U8() != 0; }
inline void Decode(Reader& r, peVec2* v) { *v = r.Vec2(); }
inline void Decode(Reader& r, peVec3* v)
{
    v->x = r.F32();
    v->y = r.F32();
    v->z = r.F32();
}
inline void Decode(Reader& r, peMatrix22* m)
{
    m->ex = r.Vec2();
    m->ey = r.Vec2();
}
inline void Decode(Reader& r, peMat33* m)
{
    Decode(r, &m->ex);
    Decode(r, &m->ey);
    Decode(r, &m->ez);
}
inline void Decode(Reader& r, peTransform* xf)
{
    xf->p = r.Vec2();
    xf->q.s = r.F32();
    xf->q.c = r.F32();
}
inline void Decode(Reader& r, peMotionSweep* s)
{
    s->localCenter = r.Vec2();
    s->c0 = r.Vec2();
    s->c = r.Vec2();
    s->a0 = r.F32();
    s->a = r.F32();
    s->alpha0 = r.F32();
}
inline void Decode(Reader& r, peLimitMode* v) { *v = peLimitMode(r.U8()); }
inline void Decode(Reader& r, peJointKind* v) { *v = peJointKind(r.U8()); }
inline void Decode(Reader& r, peBodyType* v) { *v = peBodyType(r.U8()); }
inline void Decode(Reader& r, peFilter* f)
{
    f->categoryBits = uint16(r.U16());
    f->maskBits = uint16(r.U16());
    f->groupIndex = int16(r.I16());
}
inline void Decode(Reader& r, peSolverSettings* s)
{
    s->kind = peSolverKind(r.I32());
    s->subSteps = r.I32();
    s->contactHertz = r.F32();
    s->contactDampingRatio = r.F32();
    s->pushoutSpeed = r.F32();
    s->jointHertz = r.F32();
    s->jointDampingRatio = r.F32();
    s->jointIterations = r.I32();
    s->relaxIterations = r.I32();
    s->restitutionThreshold = r.F32();
}
inline void Decode(Reader& r, peJointBodyCache* c)
{
    c->index = r.I32();
    c->localCenter = r.Vec2();
    c->invMass = r.F32();
    c->invI = r.F32();
}

/// Writes each visited member.
struct WriteVisitor
{
    Writer* w;
    template <typename Object, typename Class, typename T> void operator()(Object* o, T Class::*m)
    {
        Encode(*w, o->*m);
    }
};

/// Reads each visited member into the object.
struct ReadVisitor
{
    Reader* r;
    template <typename Object, typename Class, typename T> void operator()(Object* o, T Class::*m)
    {
        Decode(*r, &(o->*m));
    }
};

} // namespace peSnapshotLayout

#endif
