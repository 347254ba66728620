#include "engine/dynamics/solver/peSoftStep.h"

#include "engine/common/peStackAllocator.h"
#include "engine/common/peTimer.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peIsland.h"
#include "engine/dynamics/solver/peJointChainSolver.h"
#include "engine/dynamics/solver/peSoftBodies.h"
#include "engine/dynamics/solver/peSoftCoefficients.h"
#include "engine/dynamics/solver/peSoftContactSolver.h"

#include <optional>

namespace
{

// The joints' own passes over one sub-step: their accumulated impulses are per sub-step.
peSolverData peSubStepData(peIsland* island, const peTimeStep& step, float32 h, float32 dtRatio)
{
    peSolverData data;
    data.step = step;
    data.step.dt = h;
    data.step.inv_dt = h > 0.0f ? 1.0f / h : 0.0f;
    data.step.dtRatio = dtRatio;
    data.step.velocityIterations = 1;
    data.step.positionIterations = 1;
    data.positions = island->m_positions;
    data.velocities = island->m_velocities;
    data.bodies = island->m_bodies;
    data.bodyCount = island->m_bodyCount;
    data.motorSeesConstraint = true;
    return data;
}

// One position pass over the joints; true when every joint is within tolerance. A soft joint
// setting keeps only a share of each correction, as a spring of that stiffness would.
bool peCorrectJoints(peIsland* island, const peSolverData& data, float32 correctionShare,
                     peSolverPosition* before, uint8* jointsSolved)
{
    // Shared static slots never move.
    int32 firstBody = island->m_firstBody;
    int32 bodyCount = island->m_bodyCount;
    if (correctionShare < 1.0f)
    {
        for (int32 i = firstBody; i < bodyCount; ++i)
        {
            before[i] = data.positions[i];
        }
    }

    bool jointsOkay = true;
    for (int32 j = 0; j < island->m_jointCount; ++j)
    {
        bool jointOkay = island->m_joints[j]->SolvePositionConstraints(data);
        jointsOkay = jointsOkay && jointOkay;
        if (jointsSolved != nullptr)
        {
            jointsSolved[j] = jointOkay ? 1 : 0;
        }
    }

    if (correctionShare < 1.0f)
    {
        for (int32 i = firstBody; i < bodyCount; ++i)
        {
            peSolverPosition& p = data.positions[i];
            p.c = before[i].c + correctionShare * (p.c - before[i].c);
            p.a = before[i].a + correctionShare * (p.a - before[i].a);
        }
    }
    return jointsOkay;
}

// The joints keep their impulses per sub-step; users read reactions over the whole step and
// the next step warm-starts from that. Setting up once more with the sub-step count as the
// ratio scales every impulse, and the velocities it would change are a scratch copy.
void peScaleJointImpulsesToStep(peIsland* island, const peSolverData& data, int32 subSteps,
                                peSolverVelocity* scratch)
{
    for (int32 i = 0; i < island->m_bodyCount; ++i)
    {
        scratch[i] = data.velocities[i];
    }
    peSolverData scaling = data;
    scaling.velocities = scratch;
    scaling.step.warmStarting = true;
    scaling.step.dtRatio = float32(subSteps);
    for (int32 j = 0; j < island->m_jointCount; ++j)
    {
        island->m_joints[j]->InitVelocityConstraints(scaling);
    }
}

} // namespace

bool peSoftStep(peIsland* island, const peSolverSettings& settings, const peTimeStep& step,
                const peVec2& gravity, bool allowSleep, peProfile* profile, peTaskSystem* tasks,
                uint8* jointsSolved)
{
    peTimer timer;
    peStackAllocator* allocator = island->m_allocator;

    const int32 subSteps = settings.subSteps;
    const float32 h = step.dt / float32(subSteps);
    const float32 inv_h = h > 0.0f ? 1.0f / h : 0.0f;

    peSoftBodies bodies(island, tasks);
    bodies.Load();

    peSoftContactSolverDef def;
    def.contacts = island->m_contacts;
    def.count = island->m_contactCount;
    def.positions = island->m_positions;
    def.velocities = island->m_velocities;
    def.bodyCount = island->m_bodyCount;
    def.subSteps = subSteps;
    def.warmStarting = step.warmStarting;
    def.dtRatio = step.dtRatio;
    def.pushoutSpeed = settings.pushoutSpeed;
    def.allocator = allocator;
    def.tasks = tasks;
    def.reports = island->m_listener != nullptr;
    peSoftContactSolver contacts(def);

    // Stiffer than a quarter of the sub-step rate a spring is no longer resolved.
    float32 contactHertz = peMin(settings.contactHertz, 0.25f * inv_h);
    peSoftCoefficients contactSoftness =
        peMakeSoftCoefficients(contactHertz, settings.contactDampingRatio, h);
    // Against ground only one body gives, so the spring there is twice as stiff: the lowest
    // row of a stack then settles instead of rocking on its springs.
    float32 staticHertz = peMin(2.0f * settings.contactHertz, 0.25f * inv_h);
    peSoftCoefficients staticSoftness =
        peMakeSoftCoefficients(staticHertz, settings.contactDampingRatio, h);
    const peSoftCoefficients relax = peRigidCoefficients();

    float32 jointShare = 1.0f;
    if (settings.jointHertz > 0.0f)
    {
        float32 jointHertz = peMin(settings.jointHertz, 0.25f * inv_h);
        peSoftCoefficients joint =
            peMakeSoftCoefficients(jointHertz, settings.jointDampingRatio, h);
        jointShare = peClamp(h * joint.massScale * joint.biasRate, 0.0f, 1.0f);
    }

    peSolverPosition* before = static_cast<peSolverPosition*>(
        allocator->Allocate(island->m_bodyCount * int32(sizeof(peSolverPosition))));
    peSolverVelocity* scratch = static_cast<peSolverVelocity*>(
        allocator->Allocate(island->m_bodyCount * int32(sizeof(peSolverVelocity))));

    // Chains of pin joints (bridges, ropes) are solved as one system after the joints' passes.
    std::optional<peJointChainSolver> chains;
    if (island->m_jointCount > 0)
    {
        chains.emplace(island->m_joints, island->m_jointCount, island->m_bodyCount, allocator);
    }

    profile->solveInit = timer.GetMilliseconds();
    timer.Reset();

    bool jointsOkay = true;
    for (int32 subStep = 0; subStep < subSteps; ++subStep)
    {
        // The joints carry the whole last step's impulses into the first sub-step.
        float32 jointRatio = subStep == 0 ? step.dtRatio / float32(subSteps) : 1.0f;
        peSolverData data = peSubStepData(island, step, h, jointRatio);

        bodies.IntegrateVelocities(h, gravity);

        for (int32 j = 0; j < island->m_jointCount; ++j)
        {
            island->m_joints[j]->InitVelocityConstraints(data);
        }
        if (chains)
        {
            chains->FindChains();
        }
        contacts.WarmStart();

        // Joint chains pass their load along one link per pass; their passes are cheap
        // beside the contacts', so they get several.
        for (int32 iteration = 0; iteration < settings.jointIterations; ++iteration)
        {
            for (int32 j = 0; j < island->m_jointCount; ++j)
            {
                island->m_joints[j]->SolveVelocityConstraints(data);
            }
        }
        if (chains)
        {
            chains->SolveVelocities(data);
        }
        contacts.Solve(contactSoftness, staticSoftness, inv_h, true, settings.relaxIterations == 0);

        bodies.IntegratePositions(h);
        jointsOkay = peCorrectJoints(island, data, jointShare, before, jointsSolved);
        if (chains)
        {
            chains->SolvePositions(data);
        }

        for (int32 iteration = 0; iteration < settings.relaxIterations; ++iteration)
        {
            for (int32 j = 0; j < island->m_jointCount; ++j)
            {
                island->m_joints[j]->SolveVelocityConstraints(data);
            }
            if (chains)
            {
                chains->SolveVelocities(data);
            }
            contacts.Solve(relax, relax, inv_h, false, iteration + 1 == settings.relaxIterations);
        }
    }

    contacts.ApplyRestitution(settings.restitutionThreshold);
    contacts.StoreImpulses();
    peScaleJointImpulsesToStep(island, peSubStepData(island, step, h, 1.0f), subSteps, scratch);

    profile->solveVelocity = timer.GetMilliseconds();
    timer.Reset();

    bodies.WriteBack();
    profile->solvePosition = timer.GetMilliseconds();

    contacts.Report(island->m_listener);

    chains.reset();
    allocator->Free(scratch);
    allocator->Free(before);

    return allowSleep && island->UpdateSleep(step.dt, jointsOkay);
}
