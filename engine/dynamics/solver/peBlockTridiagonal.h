#ifndef PE_BLOCK_TRIDIAGONAL_H
#define PE_BLOCK_TRIDIAGONAL_H

#include "engine/common/peMath.h"

/// A 2×2 block of a chain's matrix, row by row.
struct PE_INTERNAL peBlock2
{
    float32 a11, a12, a21, a22;
};

/// Solves a symmetric block-tridiagonal system in place: diagonal[i] couples the two unknowns
/// of link i, upper[i] link i with link i + 1 (block (i + 1, i) is its transpose). The
/// diagonal is overwritten by the elimination and rhs receives the solution. False, with rhs
/// unusable, when a pivot is singular or the result is not finite.
PE_INTERNAL bool peSolveBlockTridiagonal(peBlock2* diagonal, const peBlock2* upper, peVec2* rhs,
                                         int32 count);

#endif
