#ifndef PE_SOFT_BODIES_H
#define PE_SOFT_BODIES_H

#include "engine/common/peMath.h"

class peIsland;
class peTaskSystem;

/// The soft-step solver's passes over an island's bodies, each body on its own: on the
/// workers when tasks is given and the island is large, on the calling thread otherwise.
/// Every body ends the same either way.
class PE_INTERNAL peSoftBodies
{
public:
    peSoftBodies(peIsland* island, peTaskSystem* tasks);

    /// The solver arrays from the bodies, at the start of the step.
    void Load();
    /// Gravity, forces and damping over h seconds.
    void IntegrateVelocities(float32 h, const peVec2& gravity);
    /// Moves every body by h times its velocity, within the per-step limits.
    void IntegratePositions(float32 h);
    /// Puts every body at the solved position and velocity, at the end of the step.
    void WriteBack();

private:
    enum class Pass
    {
        load,
        velocities,
        positions,
        writeBack
    };
    struct Context
    {
        peIsland* island;
        Pass pass;
        float32 h;
        peVec2 gravity;
    };

    void Run(Pass pass, float32 h, const peVec2& gravity);
    static void RunRange(int32 start, int32 end, void* context);

    peIsland* m_island;
    peTaskSystem* m_tasks;
};

#endif
