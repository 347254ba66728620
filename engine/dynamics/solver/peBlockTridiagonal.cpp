/*
 * Solves a chain of 2×2 blocks in time linear in its length, by eliminating each link from the
 * next and then substituting backwards. Both passes invert pivots through the same singularity
 * test, and the first failure ends the solve.
 */
#include "engine/dynamics/solver/peBlockTridiagonal.h"

namespace
{

bool peInvertBlock(const peBlock2& k, peBlock2* out)
{
    float32 det = k.a11 * k.a22 - k.a12 * k.a21;
    float32 scale = peAbs(k.a11) + peAbs(k.a22);
    // The threshold grows with the square of the entries, as the determinant does, so the test
    // ignores units. Written as a negated comparison, it also rejects NaN and negative
    // determinants.
    if (!(det > pe_floatEpsilon * scale * scale))
    {
        return false;
    }
    float32 inv = 1.0f / det;
    *out = {inv * k.a22, -inv * k.a12, -inv * k.a21, inv * k.a11};
    return true;
}

peVec2 peApplyBlock(const peBlock2& k, const peVec2& v)
{
    return peVec2(k.a11 * v.x + k.a12 * v.y, k.a21 * v.x + k.a22 * v.y);
}

} // namespace

bool peSolveBlockTridiagonal(peBlock2* diagonal, const peBlock2* upper, peVec2* rhs, int32 count)
{
    // Block elimination down the chain, then back substitution.
    peBlock2 pivotInverse;
    for (int32 i = 1; i < count; ++i)
    {
        if (!peInvertBlock(diagonal[i - 1], &pivotInverse))
        {
            return false;
        }
        const peBlock2& u = upper[i - 1];
        // w = uᵀ · pivot⁻¹
        peBlock2 w;
        w.a11 = u.a11 * pivotInverse.a11 + u.a21 * pivotInverse.a21;
        w.a12 = u.a11 * pivotInverse.a12 + u.a21 * pivotInverse.a22;
        w.a21 = u.a12 * pivotInverse.a11 + u.a22 * pivotInverse.a21;
        w.a22 = u.a12 * pivotInverse.a12 + u.a22 * pivotInverse.a22;
        peBlock2& d = diagonal[i];
        // With plain numbers: diagonals 2 and 2, coupling 1, right sides 3 and 3 give w = 0.5,
        // pivot 1.5 and right side 1.5, hence solutions 1 and 1.
        d.a11 -= w.a11 * u.a11 + w.a12 * u.a21;
        d.a12 -= w.a11 * u.a12 + w.a12 * u.a22;
        d.a21 -= w.a21 * u.a11 + w.a22 * u.a21;
        d.a22 -= w.a21 * u.a12 + w.a22 * u.a22;
        rhs[i] -= peApplyBlock(w, rhs[i - 1]);
    }
    for (int32 i = count - 1; i >= 0; --i)
    {
        // The last pivot is first tested here, as elimination inverts only those before it.
        if (!peInvertBlock(diagonal[i], &pivotInverse))
        {
            return false;
        }
        peVec2 r = rhs[i];
        if (i + 1 < count)
        {
            r -= peApplyBlock(upper[i], rhs[i + 1]);
        }
        rhs[i] = peApplyBlock(pivotInverse, r);
    }
    // A solve whose result is not finite must write nothing.
    for (int32 i = 0; i < count; ++i)
    {
        if (!rhs[i].IsValid())
        {
            return false;
        }
    }
    return true;
}
