/*
 * Computes the coefficients of a soft constraint and the matrices of point constraints from cached
 * inverse masses, inverse inertias and lever arms, keeping no state between calls.
 */
#include "engine/dynamics/joints/peJointSolverMath.h"

peSoftness peComputeSoftness(float32 frequencyHz, float32 dampingRatio, float32 mass, float32 C,
                             float32 h, peInvertRule rule)
{
    const float32 twoPi = 2.0f * pe_piValue;
    float32 omega = twoPi * frequencyHz;
    float32 d = 2.0f * mass * dampingRatio * omega;
    float32 k = mass * omega * omega;

    peSoftness softness;
    // With h = 0.5, d = 2 and k = 4 this gives 0.5 · (2 + 2) = 2, so gamma becomes 0.5 and, for C
    // = 1, bias is 0.5 · 4 · 0.5 = 1. At frequency 0 both come out 0.
    softness.gamma = h * (d + h * k);
    if (rule == peInvertRule::whenNonzero)
    {
        softness.gamma = peInvertIfNonzero(softness.gamma);
    }
    else if (softness.gamma > 0.0f)
    {
        // A negative value (negative damping) stays as it is.
        softness.gamma = 1.0f / softness.gamma;
    }
    softness.bias = C * h * k * softness.gamma;
    return softness;
}

peMat33 pePointAngleMatrix(const peJointBodyCache& a, const peJointBodyCache& b, const peVec2& rA,
                           const peVec2& rB)
{
    float32 mA = a.invMass, mB = b.invMass;
    float32 iA = a.invI, iB = b.invI;

    peMat33 K;
    K.ex.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
    K.ey.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
    K.ez.x = -rA.y * iA - rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
    K.ez.y = rA.x * iA + rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;
    return K;
}

peMatrix22 pePointMatrix(const peJointBodyCache& a, const peJointBodyCache& b, const peVec2& rA,
                         const peVec2& rB)
{
    float32 mA = a.invMass, mB = b.invMass;
    float32 iA = a.invI, iB = b.invI;

    // This is the upper-left 2×2 block of pePointAngleMatrix. If neither body has inverse mass or
    // inertia, K is all zeros and has no inverse.
    peMatrix22 K;
    K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
    K.ex.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
    return K;
}
