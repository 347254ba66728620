#ifndef PE_FIXTURE_H
#define PE_FIXTURE_H

#include "engine/collision/peAABB.h"
#include "engine/collision/peShape.h"
#include "engine/dynamics/peBody.h"

class peBlockAllocator;
class peBroadPhase;
class peFixture;

/// Which fixtures may collide. A shared non-zero group overrides the categories:
/// positive always collides, negative never. Otherwise each mask must accept the
/// other's category.
struct peFilter
{
    peFilter() : categoryBits(0x0001), maskBits(0xFFFF), groupIndex(0) {}

    /// The categories this fixture belongs to.
    uint16 categoryBits;
    /// The categories this fixture accepts collisions with.
    uint16 maskBits;
    /// 0 = no group.
    int16 groupIndex;
};

/// What CreateFixture builds a fixture from; the shape is copied.
struct peFixtureDef
{
    peFixtureDef()
        : shape(nullptr), userData(nullptr), friction(0.2f), restitution(0.0f), density(0.0f),
          isSensor(false)
    {
    }

    /// Must be set; the fixture keeps its own copy.
    const peShape* shape;
    /// Copied into the fixture; never read by the engine.
    void* userData;
    /// Coulomb friction coefficient.
    float32 friction;
    /// Bounciness, 0 (none) to 1 (elastic).
    float32 restitution;
    /// kg/m².
    float32 density;
    /// A sensor detects overlap but never produces a collision response.
    bool isSensor;
    peFilter filter;
};

/// One broad-phase proxy of a fixture child; the broad-phase's user data points here.
struct peChildProxy
{
    /// The fat box last given to the broad-phase.
    peAABB aabb;
    peFixture* fixture;
    int32 childIndex;
    /// −1 while the child has no proxy.
    int32 proxyId;
};

/// A shape attached to a body with its material, sensor switch and filter. It owns
/// a copy of the shape and one proxy per shape child while its body is active.
class peFixture
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    /// The kind of the fixture's shape.
    peShape::Type GetType() const { return m_shape->GetType(); }

    /// The fixture's own copy of the shape, in body coordinates.
    peShape* GetShape() { return m_shape; }
    const peShape* GetShape() const { return m_shape; }

    /// Changing the switch wakes the body.
    void SetSensor(bool sensor);
    bool IsSensor() const { return m_isSensor; }

    /// Replaces the filter; contacts are filtered again at the next step.
    void SetFilterData(const peFilter& filter);
    const peFilter& GetFilterData() const { return m_filter; }

    /// Makes the contact manager filter this fixture's contacts and pairs again.
    void Refilter();

    peBody* GetBody() { return m_body; }
    const peBody* GetBody() const { return m_body; }

    /// The next fixture of the same body.
    peFixture* GetNext() { return m_next; }
    const peFixture* GetNext() const { return m_next; }

    void* GetUserData() const { return m_userData; }
    /// A number no other body, fixture or joint of the world holds: tells this object from
    /// one created later at its recycled address. A snapshot restore brings objects back with
    /// their saved stamps (peSnapshot.h), so copies restored into other worlds share it.
    uint64_t GetStamp() const { return m_stamp; }
    void SetUserData(void* data) { m_userData = data; }

    /// True when the world point lies inside the shape.
    bool TestPoint(const peVec2& point) const
    {
        return m_shape->TestPoint(m_body->GetTransform(), point);
    }

    /// Casts a ray against one child of the shape at the body transform.
    bool RayCast(peRayCastOutput* output, const peRayCastInput& input, int32 childIndex) const
    {
        return m_shape->RayCast(output, input, m_body->GetTransform(), childIndex);
    }

    /// The shape's mass data at this fixture's density.
    void GetMassData(peMassData* massData) const { m_shape->ComputeMass(massData, m_density); }

    /// kg/m²; the body's mass changes only at its next ResetMassData.
    void SetDensity(float32 density)
    {
        peAssert(peIsValid(density) && density >= 0.0f, "density must be non-negative");
        m_density = density;
    }
    float32 GetDensity() const { return m_density; }

    /// Used by contacts created afterwards.
    float32 GetFriction() const { return m_friction; }
    void SetFriction(float32 friction) { m_friction = friction; }

    /// Used by contacts created afterwards.
    float32 GetRestitution() const { return m_restitution; }
    void SetRestitution(float32 restitution) { m_restitution = restitution; }

    /// The fat box of one child's proxy.
    const peAABB& GetAABB(int32 childIndex) const
    {
        peAssert(0 <= childIndex && childIndex < m_proxyCount, "child index out of range");
        return m_proxies[childIndex].aabb;
    }

    /// Prints source text that recreates this fixture through peLog.
    void Dump(int32 bodyIndex);

private:
    friend class peBody;
    friend class peWorld;
    friend class peContact;
    friend class peContactManager;

    peFixture();
    ~peFixture() {}

    peFixture(const peFixture&) = delete;
    peFixture& operator=(const peFixture&) = delete;

    void Create(peBlockAllocator* allocator, peBody* body, const peFixtureDef* def);
    void Destroy(peBlockAllocator* allocator);

    /// One proxy per shape child at the transform.
    void CreateProxies(peBroadPhase* broadPhase, const peTransform& xf);
    void DestroyProxies(peBroadPhase* broadPhase);

    /// Moves the proxies to cover the motion from transform1 to transform2.
    void Synchronize(peBroadPhase* broadPhase, const peTransform& transform1,
                     const peTransform& transform2);
    /// The first half of Synchronize, which only reads the broad-phase: each proxy's box over
    /// the motion. True when one of them has left its fat box in the tree.
    bool ComputeProxyBoxes(const peBroadPhase& broadPhase, const peTransform& transform1,
                           const peTransform& transform2);
    /// The second half: moves the proxies whose box left its fat box, in child order.
    void MoveProxies(peBroadPhase* broadPhase, const peVec2& displacement);
    /// proxy's box over the motion from transform1 to transform2.
    void ComputeProxyBox(peChildProxy* proxy, const peTransform& transform1,
                         const peTransform& transform2) const;

public:
    // The state below belongs to the world; read it, change it only through the
    // operations above.

    float32 m_density;

    peFixture* m_next;
    peBody* m_body;

    peShape* m_shape;

    float32 m_friction;
    float32 m_restitution;

    peChildProxy* m_proxies;
    int32 m_proxyCount;

    peFilter m_filter;

    bool m_isSensor;

    void* m_userData;
    uint64_t m_stamp;
};

#endif
