#ifndef PE_SOFT_COEFFICIENTS_H
#define PE_SOFT_COEFFICIENTS_H

#include "engine/common/peMath.h"

/// How a soft constraint (an implicit spring and damper of a given frequency and damping
/// ratio) enters one sub-step of length h: the velocity it aims for is −biasRate·C for a
/// position error C, its impulse is massScale times the rigid one, less impulseScale times
/// the impulse it already carries.
struct PE_INTERNAL peSoftCoefficients
{
    float32 biasRate;     ///< 1/s
    float32 massScale;    ///< 0..1
    float32 impulseScale; ///< 0..1
};

/// The coefficients for a spring of hertz (Hz) and dampingRatio over h seconds; hertz 0
/// gives a rigid constraint without bias.
PE_INTERNAL peSoftCoefficients peMakeSoftCoefficients(float32 hertz, float32 dampingRatio,
                                                      float32 h);

/// What the relax passes use: rigid, without bias.
inline peSoftCoefficients peRigidCoefficients()
{
    peSoftCoefficients softness;
    softness.biasRate = 0.0f;
    softness.massScale = 1.0f;
    softness.impulseScale = 0.0f;
    return softness;
}

#endif
