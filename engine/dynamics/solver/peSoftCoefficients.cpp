#include "engine/dynamics/solver/peSoftCoefficients.h"

peSoftCoefficients peMakeSoftCoefficients(float32 hertz, float32 dampingRatio, float32 h)
{
    if (hertz == 0.0f)
    {
        return peRigidCoefficients();
    }

    // The implicit (backward Euler) spring-damper over one sub-step, solved for the impulse:
    // with omega = 2π·hertz, a1 = 2ζ + hω and a2 = hω·a1 the impulse is the rigid one scaled
    // by a2/(1 + a2), aiming at −(ω/a1)·C, less 1/(1 + a2) of what is already applied.
    float32 omega = 2.0f * pe_piValue * hertz;
    float32 a1 = 2.0f * dampingRatio + h * omega;
    float32 a2 = h * omega * a1;
    float32 a3 = 1.0f / (1.0f + a2);

    peSoftCoefficients softness;
    softness.biasRate = omega / a1;
    softness.massScale = a2 * a3;
    softness.impulseScale = a3;
    return softness;
}
