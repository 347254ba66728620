#ifndef CANTILEVER_H
#define CANTILEVER_H

#include "app/framework/Test.h"

/// Beams of planks held together by weld joints: a rigid and a springy cantilever fixed to
/// the ground, a rigid and a springy chain falling free, and a few shapes dropped on them.
class Cantilever : public Test
{
public:
    enum
    {
        e_rigidCount = 8,
        e_springyCount = 3,
        e_chainCount = 8
    };

    Cantilever();

    /// The planks of the rigid cantilever, from the ground outwards.
    peBody* GetRigidPlank(int32 i) const { return m_rigid[i]; }
    /// The planks of the springy cantilever, from the ground outwards.
    peBody* GetSpringyPlank(int32 i) const { return m_springy[i]; }
    /// The planks of the free rigid chain, left to right.
    peBody* GetFreeChainPlank(int32 i) const { return m_freeChain[i]; }
    /// The planks of the free springy chain, left to right.
    peBody* GetFreeSpringyPlank(int32 i) const { return m_freeSpringy[i]; }

    static Test* Create() { return new Cantilever; }

private:
    peBody* m_rigid[e_rigidCount];
    peBody* m_springy[e_springyCount];
    peBody* m_freeChain[e_chainCount];
    peBody* m_freeSpringy[e_chainCount];
};

#endif
