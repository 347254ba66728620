#ifndef DYNAMIC_TREE_TEST_H
#define DYNAMIC_TREE_TEST_H

#include "app/framework/Test.h"
#include "engine/collision/peDynamicTree.h"

/// A dynamic tree of its own over 128 unit boxes that the keys (or the automation) create,
/// destroy and move, with a box query and a ray cast shown every frame. The world is never
/// stepped.
class DynamicTreeTest : public Test
{
public:
    enum
    {
        e_actorCount = 128
    };

    /// A box of the tree and what this frame's query and ray found of it.
    struct Actor
    {
        peAABB aabb;
        float32 fraction; ///< where the ray hit it, 1 when it did not
        bool overlap;     ///< the box overlaps the query box
        int32 proxyId;    ///< pe_nullNode while the box is not in the tree
    };

    DynamicTreeTest();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;
    const char* GetKeyHelp() const override
    {
        return "a = automatic on/off, c = create, d = destroy, m = move a proxy";
    }

    const peDynamicTree& GetTree() const { return m_tree; }
    const Actor& GetActor(int32 index) const { return m_actors[index]; }
    const peAABB& GetQueryBox() const { return m_queryAABB; }
    const peRayCastInput& GetRayInput() const { return m_rayCastInput; }
    /// The actor the ray hit first in the last frame, or null.
    const Actor* GetRayActor() const { return m_rayActor; }
    const peRayCastOutput& GetRayOutput() const { return m_rayCastOutput; }
    bool IsAutomated() const { return m_automated; }
    int32 GetStepCount() const { return m_stepCount; }
    /// Frames whose tree ray cast found another nearest hit than a cast over every box.
    int32 GetRayMismatches() const { return m_rayMismatches; }

    static Test* Create() { return new DynamicTreeTest; }

    // The tree's callbacks.
    bool QueryCallback(int32 proxyId);
    float32 RayCastProxy(const peRayCastInput& input, int32 proxyId);

private:
    void GetRandomAABB(peAABB* aabb);
    void MoveAABB(peAABB* aabb);
    void CreateProxy();
    void DestroyProxy();
    void MoveProxy();
    void Action();
    void Query();
    void RayCast();

    float32 m_worldExtent;
    float32 m_proxyExtent;
    peDynamicTree m_tree;
    peAABB m_queryAABB;
    peRayCastInput m_rayCastInput;
    peRayCastOutput m_rayCastOutput;
    Actor* m_rayActor;
    Actor m_actors[e_actorCount];
    int32 m_stepCount;
    bool m_automated;
    int32 m_rayMismatches;
};

#endif
