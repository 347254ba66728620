#ifndef PE_JOINT_SOLVER_MATH_H
#define PE_JOINT_SOLVER_MATH_H

// What the joint kinds share inside their solver passes: soft-constraint
// coefficients, effective-mass inversion, the constraint matrices of a point, and
// moving body state in and out of the solver arrays and applying impulses to it.

#include "engine/common/peMath.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peTimeStep.h"

// Internal to the library: a shared build does not export these.
#ifdef PENDRA_SHARED_BUILD
#pragma GCC visibility push(hidden)
#endif

/// Gamma and bias of a soft (spring) constraint for one step.
struct PE_INTERNAL peSoftness
{
    float32 gamma; ///< compliance: 1 / (h·(d + h·k)), or 0 (or the raw value) where not inverted
    float32 bias;  ///< the position error's share of the velocity constraint: C·h·k·gamma
};

/// How a soft constraint inverts h·(d + h·k).
enum class peInvertRule
{
    whenNonzero,
    whenPositive
};

/// Soft constraint coefficients for a spring of the given frequency (Hz, > 0) and
/// damping ratio acting on an effective mass (kg) with position error C over a step h (s).
peSoftness peComputeSoftness(float32 frequencyHz, float32 dampingRatio, float32 mass, float32 C,
                             float32 h, peInvertRule rule);

/// 1/x, or 0 when x is 0: an effective mass between bodies that cannot move is 0.
inline float32 peInvertIfNonzero(float32 x)
{
    return x != 0.0f ? 1.0f / x : 0.0f;
}

/// 1/x, or 0 when x is not positive.
inline float32 peInvertIfPositive(float32 x)
{
    return x > 0.0f ? 1.0f / x : 0.0f;
}

/// Adds impulse to an accumulated impulse kept within ±maxImpulse (a motor or friction
/// limit) and returns the part that was actually added.
inline float32 peAccumulateClamped(float32* accumulated, float32 impulse, float32 maxImpulse)
{
    float32 oldImpulse = *accumulated;
    *accumulated = peClamp(oldImpulse + impulse, -maxImpulse, maxImpulse);
    return *accumulated - oldImpulse;
}

/// Copies the centres (metres) and angles (radians) of bodies a and b out of the solver arrays.
inline void peReadPositions(const peSolverData& data, const peJointBodyCache& a,
                            const peJointBodyCache& b, peVec2* cA, float32* aA, peVec2* cB,
                            float32* aB)
{
    *cA = data.positions[a.index].c;
    *aA = data.positions[a.index].a;
    *cB = data.positions[b.index].c;
    *aB = data.positions[b.index].a;
}

/// Whether a pass's results for two bodies are finite. A system of joints no body can
/// satisfy (one fighting another, or a body moved by hand out of reach) drives single
/// precision past its range, first in the solve of a singular matrix: such a result is not
/// written, so the bodies keep their last finite state. Where every result is finite the
/// write is as it always was.
inline bool peIsFiniteResult(const peVec2& x, float32 angle)
{
    return x.IsValid() && peIsValid(angle);
}

/// The same for two bodies. This runs after every joint pass, so it is one sum instead of six
/// tests: a finite value times 0 is ±0, an infinite or NaN one gives NaN, and a sum of zeros
/// stays 0 while a NaN spoils it. Measured with callgrind over pendra-run's Bridge and Chain
/// scenes (200 steps): six tests cost 7% more instructions than no guard, this sum 5%.
inline bool peIsFiniteResult(const peVec2& xA, float32 angleA, const peVec2& xB, float32 angleB)
{
    float32 zero = ((xA.x * 0.0f + xA.y * 0.0f) + angleA * 0.0f) +
                   ((xB.x * 0.0f + xB.y * 0.0f) + angleB * 0.0f);
    return peIsExactly(zero, 0.0f);
}

/// Writes the centres and angles of bodies a and b back, a first; nothing when one is not
/// finite (peIsFiniteResult).
inline void peWritePositions(const peSolverData& data, const peJointBodyCache& a,
                             const peJointBodyCache& b, const peVec2& cA, float32 aA,
                             const peVec2& cB, float32 aB)
{
    if (!peIsFiniteResult(cA, aA, cB, aB))
    {
        return;
    }
    data.positions[a.index].c = cA;
    data.positions[a.index].a = aA;
    data.positions[b.index].c = cB;
    data.positions[b.index].a = aB;
}

/// Copies the linear (m/s) and angular (rad/s) velocities of bodies a and b out.
inline void peReadVelocities(const peSolverData& data, const peJointBodyCache& a,
                             const peJointBodyCache& b, peVec2* vA, float32* wA, peVec2* vB,
                             float32* wB)
{
    *vA = data.velocities[a.index].v;
    *wA = data.velocities[a.index].w;
    *vB = data.velocities[b.index].v;
    *wB = data.velocities[b.index].w;
}

/// Writes the velocities of bodies a and b back, a first; nothing when one is not finite
/// (peIsFiniteResult).
inline void peWriteVelocities(const peSolverData& data, const peJointBodyCache& a,
                              const peJointBodyCache& b, const peVec2& vA, float32 wA,
                              const peVec2& vB, float32 wB)
{
    if (!peIsFiniteResult(vA, wA, vB, wB))
    {
        return;
    }
    data.velocities[a.index].v = vA;
    data.velocities[a.index].w = wA;
    data.velocities[b.index].v = vB;
    data.velocities[b.index].w = wB;
}

/// Applies impulse P at lever arms rA, rB: P acts on body B, its reaction on body A.
/// Works on velocities (v, w) and, in the position passes, on positions (c, a).
inline void peApplyPointImpulse(const peVec2& P, const peJointBodyCache& a,
                                const peJointBodyCache& b, const peVec2& rA, const peVec2& rB,
                                peVec2& vA, float32& wA, peVec2& vB, float32& wB)
{
    vA -= a.invMass * P;
    wA -= a.invI * peCross(rA, P);
    vB += b.invMass * P;
    wB += b.invI * peCross(rB, P);
}

/// Applies a point impulse P together with an angular impulse L at lever arms rA, rB.
inline void peApplyPointAngleImpulse(const peVec2& P, float32 L, const peJointBodyCache& a,
                                     const peJointBodyCache& b, const peVec2& rA, const peVec2& rB,
                                     peVec2& vA, float32& wA, peVec2& vB, float32& wB)
{
    vA -= a.invMass * P;
    wA -= a.invI * (peCross(rA, P) + L);
    vB += b.invMass * P;
    wB += b.invI * (peCross(rB, P) + L);
}

/// Applies linear impulse P with the angular impulses LA on body A and LB on body B
/// already folded with their lever terms (slider-like joints).
inline void peApplyLeverImpulse(const peVec2& P, float32 LA, float32 LB, const peJointBodyCache& a,
                                const peJointBodyCache& b, peVec2& vA, float32& wA, peVec2& vB,
                                float32& wB)
{
    vA -= a.invMass * P;
    wA -= a.invI * LA;
    vB += b.invMass * P;
    wB += b.invI * LB;
}

/// Inverse effective mass of a row along a unit axis with the lever terms leverA and
/// leverB (slider-like joints); 0 when neither body can move along it.
inline float32 peLeverInverseMass(const peJointBodyCache& a, const peJointBodyCache& b,
                                  float32 leverA, float32 leverB)
{
    return a.invMass + b.invMass + a.invI * leverA * leverA + b.invI * leverB * leverB;
}

/// Applies impulse along a unit axis at the lever terms leverA and leverB (each body's
/// arm crossed with the axis): the motor of slider-like joints, the wheel's rows.
/// Works on velocities and, in the position passes, on positions.
inline void peApplyAxisImpulse(float32 impulse, const peVec2& axis, float32 leverA, float32 leverB,
                               const peJointBodyCache& a, const peJointBodyCache& b, peVec2& vA,
                               float32& wA, peVec2& vB, float32& wB)
{
    peVec2 P = impulse * axis;
    vA -= a.invMass * P;
    wA -= a.invI * impulse * leverA;
    vB += b.invMass * P;
    wB += b.invI * impulse * leverB;
}

/// Inverse effective mass of a constraint along unit direction u at lever arms rA, rB
/// (distance and rope joints); 0 when neither body can move along u.
inline float32 peAxialInverseMass(const peJointBodyCache& a, const peJointBodyCache& b,
                                  const peVec2& rA, const peVec2& rB, const peVec2& u)
{
    float32 crA = peCross(rA, u);
    float32 crB = peCross(rB, u);
    return a.invMass + a.invI * crA * crA + b.invMass + b.invI * crB * crB;
}

/// The symmetric 3×3 matrix of a point-and-angle constraint (revolute, weld).
peMat33 pePointAngleMatrix(const peJointBodyCache& a, const peJointBodyCache& b, const peVec2& rA,
                           const peVec2& rB);

/// The 2×2 matrix of a point constraint (position passes, friction).
peMatrix22 pePointMatrix(const peJointBodyCache& a, const peJointBodyCache& b, const peVec2& rA,
                         const peVec2& rB);

#ifdef PENDRA_SHARED_BUILD
#pragma GCC visibility pop
#endif

#endif
