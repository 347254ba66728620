/*
 * Guards the solver tuning at its edges, either by rejecting it with a message or by repairing it,
 * and converts solver kinds to and from text. The check and the clamp apply the same limits field
 * by field, so settings that pass the check come out of the clamp with the same values. A new
 * field or a changed range has to be handled in both.
 */
#include "engine/dynamics/solver/peSolverSettings.h"

#include <cstring>

namespace
{

bool peUsableAmount(float32 x)
{
    // The comparison alone rejects NaN but would let positive infinity through, hence the validity
    // test.
    return peIsValid(x) && x >= 0.0f;
}

float32 peClampAmount(float32 x, float32 fallback)
{
    // Tested before the clamp, so infinity becomes the fallback instead of surviving peMax: -2
    // gives 0, NaN gives the fallback.
    if (!peIsValid(x))
    {
        return fallback;
    }
    return peMax(x, 0.0f);
}

} // namespace

// Tests run in a fixed order and stop at the first failure. The messages are string literals, so
// the caller must not free them.
const char* peCheckSolverSettings(const peSolverSettings& settings)
{
    if (settings.kind != peSolverKind::sequentialImpulse && settings.kind != peSolverKind::softStep)
    {
        return "unknown solver kind";
    }
    // The message spells out 64, so it must change along with pe_solverIterationLimit.
    if (settings.subSteps < 1 || settings.subSteps > pe_solverIterationLimit)
    {
        return "sub-steps must be between 1 and 64";
    }
    if (settings.jointIterations < 1 || settings.jointIterations > pe_solverIterationLimit)
    {
        return "joint iterations must be between 1 and 64";
    }
    if (settings.relaxIterations < 0 || settings.relaxIterations > pe_solverIterationLimit)
    {
        return "relax iterations must be between 0 and 64";
    }
    if (!peUsableAmount(settings.contactHertz))
    {
        return "contact stiffness must be a finite number of hertz, not negative";
    }
    if (!peUsableAmount(settings.contactDampingRatio))
    {
        return "contact damping ratio must be finite and not negative";
    }
    if (!peUsableAmount(settings.jointHertz))
    {
        return "joint stiffness must be a finite number of hertz, not negative";
    }
    if (!peUsableAmount(settings.jointDampingRatio))
    {
        return "joint damping ratio must be finite and not negative";
    }
    if (!peUsableAmount(settings.pushoutSpeed))
    {
        return "push-out speed must be finite and not negative";
    }
    if (!peUsableAmount(settings.restitutionThreshold))
    {
        return "restitution threshold must be finite and not negative";
    }
    return nullptr;
}

peSolverSettings peClampSolverSettings(const peSolverSettings& settings)
{
    const peSolverSettings defaults;
    peSolverSettings result = settings;
    if (result.kind != peSolverKind::sequentialImpulse && result.kind != peSolverKind::softStep)
    {
        // An unknown kind has no nearest value, so it takes the default.
        result.kind = defaults.kind;
    }
    // At least 1, because peSoftStep divides the step time by this count; 0 becomes 1 and 100
    // becomes 64.
    result.subSteps = peClamp(result.subSteps, 1, pe_solverIterationLimit);
    result.jointIterations = peClamp(result.jointIterations, 1, pe_solverIterationLimit);
    result.relaxIterations = peClamp(result.relaxIterations, 0, pe_solverIterationLimit);
    result.contactHertz = peClampAmount(result.contactHertz, defaults.contactHertz);
    result.contactDampingRatio =
        peClampAmount(result.contactDampingRatio, defaults.contactDampingRatio);
    result.jointHertz = peClampAmount(result.jointHertz, defaults.jointHertz);
    result.jointDampingRatio = peClampAmount(result.jointDampingRatio, defaults.jointDampingRatio);
    result.pushoutSpeed = peClampAmount(result.pushoutSpeed, defaults.pushoutSpeed);
    result.restitutionThreshold =
        peClampAmount(result.restitutionThreshold, defaults.restitutionThreshold);
    return result;
}

const char* peSolverName(peSolverKind kind)
{
    // Any value other than softStep yields the sequential name, even one outside the enum.
    return kind == peSolverKind::softStep ? "soft-step" : "sequential-impulse";
}

// Matching is exact and case-sensitive, and name must not be null. The literals must stay equal to
// those in peSolverName for names to round-trip.
bool peParseSolverName(const char* name, peSolverKind* kind)
{
    if (strcmp(name, "sequential-impulse") == 0)
    {
        *kind = peSolverKind::sequentialImpulse;
        return true;
    }
    if (strcmp(name, "soft-step") == 0)
    {
        *kind = peSolverKind::softStep;
        return true;
    }
    return false;
}
