/*
 * Checks the vector, transform, matrix and motion sweep helpers on small hand-worked inputs. Exact
 * comparison is used where a result must be zero or unchanged, and a small tolerance where
 * rounding is expected.
 */
#include "engine/common/peMath.h"

#include <gtest/gtest.h>

TEST(Vec2Normalize, ShortVectorIsLeftUnchangedAndGivesZero)
{
    // 1.1e-7 lies just under the float epsilon of about 1.19e-7, so it probes lengths close to
    // that limit.
    const peVec2 cases[] = {{0.0f, 0.0f}, {1.0e-7f, 0.0f}, {0.0f, -1.1e-7f}};
    for (peVec2 v : cases)
    {
        peVec2 before = v;
        EXPECT_EQ(v.Normalize(), 0.0f);
        EXPECT_EQ(v, before);
    }
}

TEST(Vec2Normalize, ReturnsLengthAndGivesUnitVector)
{
    peVec2 v(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.Normalize(), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
}

TEST(Transform, RelativeTransformInvertsComposition)
{
    peTransform a(peVec2(1.0f, -2.0f), peRotation(0.7f));
    peTransform b(peVec2(-3.0f, 0.5f), peRotation(-1.9f));
    peTransform rel = peMulT(a, b);
    // The relative angle is -1.9 - 0.7 = -2.6, and turning it by 0.7 again gives -1.9, which lies
    // within half a turn, so GetAngle can return it without a wrap.
    peTransform back = peMul(a, rel);
    EXPECT_NEAR(back.p.x, b.p.x, 1e-5f);
    EXPECT_NEAR(back.p.y, b.p.y, 1e-5f);
    EXPECT_NEAR(back.q.GetAngle(), -1.9f, 1e-5f);
    peVec2 v(0.25f, 4.0f);
    peVec2 w = peMulT(a, peMul(a, v));
    EXPECT_NEAR(w.x, v.x, 1e-5f);
    EXPECT_NEAR(w.y, v.y, 1e-5f);
}

TEST(Matrix, SingularSolvesGiveZero)
{
    // The determinant is 1 * 4 - 2 * 2 = 0, so a plain solve would divide by zero.
    peMatrix22 singular(1.0f, 2.0f, 2.0f, 4.0f);
    peVec2 x = singular.Solve(peVec2(1.0f, 1.0f));
    EXPECT_EQ(x, peVec2(0.0f, 0.0f));
    peMatrix22 inv = singular.GetInverse();
    EXPECT_EQ(inv.ex, peVec2(0.0f, 0.0f));
    EXPECT_EQ(inv.ey, peVec2(0.0f, 0.0f));

    // The first two columns are parallel, which makes both the upper 2x2 block and the whole
    // matrix singular. The third equation alone would give z = 1, yet Solve33 must return zero
    // there too.
    peMat33 m(peVec3(1.0f, 2.0f, 0.0f), peVec3(2.0f, 4.0f, 0.0f), peVec3(0.0f, 0.0f, 1.0f));
    peVec2 y = m.Solve22(peVec2(1.0f, 1.0f));
    EXPECT_EQ(y, peVec2(0.0f, 0.0f));
    peMat33 out;
    m.GetInverse22(&out);
    EXPECT_EQ(out.ex.x, 0.0f);
    EXPECT_EQ(out.ey.y, 0.0f);
    peVec3 z = m.Solve33(peVec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(z.z, 0.0f);
}

TEST(Matrix, Solve33MatchesSymmetricInverse)
{
    // The matrix equals its transpose, as GetSymInverse33 needs, and its determinant of 16.25 is
    // far from zero. Multiplying the solution back below catches an error that both ways of
    // solving might share.
    peMat33 m(peVec3(4.0f, 1.0f, 0.5f), peVec3(1.0f, 3.0f, -1.0f), peVec3(0.5f, -1.0f, 2.0f));
    peVec3 b(1.0f, -2.0f, 3.0f);
    peVec3 x = m.Solve33(b);
    peMat33 inv;
    m.GetSymInverse33(&inv);
    peVec3 y = peMul(inv, b);
    EXPECT_NEAR(x.x, y.x, 1e-5f);
    EXPECT_NEAR(x.y, y.y, 1e-5f);
    EXPECT_NEAR(x.z, y.z, 1e-5f);
    peVec3 r = peMul(m, x);
    EXPECT_NEAR(r.x, b.x, 1e-5f);
    EXPECT_NEAR(r.y, b.y, 1e-5f);
    EXPECT_NEAR(r.z, b.z, 1e-5f);
}

TEST(MotionSweep, AdvanceToCurrentStartChangesNothing)
{
    peMotionSweep sweep;
    sweep.localCenter.Set(0.5f, 0.0f);
    sweep.c0.Set(1.0f, 2.0f);
    sweep.c.Set(3.0f, 5.0f);
    sweep.a0 = 0.25f;
    sweep.a = 1.0f;
    sweep.alpha0 = 0.3f;
    peMotionSweep copy = sweep;
    // Advancing to the time the sweep already starts at covers none of the remaining motion, so
    // the start pose must come back without even a rounding change.
    sweep.Advance(0.3f);
    EXPECT_EQ(sweep.c0, copy.c0);
    EXPECT_EQ(sweep.a0, copy.a0);
    EXPECT_EQ(sweep.alpha0, copy.alpha0);
}

TEST(MotionSweep, NormalizeNegativeStartAddsTwoPi)
{
    peMotionSweep sweep;
    sweep.a0 = -0.5f;
    sweep.a = 0.25f;
    // Both angles move by the same turn, which keeps the rotation of 0.75 between them; the end
    // angle may therefore exceed two pi.
    sweep.Normalize();
    EXPECT_FLOAT_EQ(sweep.a0, -0.5f + 6.2831855f);
    EXPECT_FLOAT_EQ(sweep.a, 0.25f + 6.2831855f);
}

TEST(MotionSweep, TransformEndsAreStartAndEnd)
{
    peMotionSweep sweep;
    sweep.localCenter.Set(0.0f, 1.0f);
    sweep.c0.Set(0.0f, 0.0f);
    sweep.c.Set(2.0f, 0.0f);
    sweep.a0 = 0.0f;
    sweep.a = 0.5f * pe_piValue;
    sweep.alpha0 = 0.0f;
    peTransform xf;
    // The transform's origin is the centre minus the rotated local centre. At the start that is
    // (0, 0) - (0, 1) = (0, -1); at the end the quarter turn takes (0, 1) to (-1, 0), giving (2,
    // 0) - (-1, 0) = (3, 0).
    sweep.GetTransform(&xf, 0.0f);
    EXPECT_FLOAT_EQ(xf.p.x, 0.0f);
    EXPECT_FLOAT_EQ(xf.p.y, -1.0f);
    sweep.GetTransform(&xf, 1.0f);
    EXPECT_NEAR(xf.p.x, 3.0f, 1e-6f);
    EXPECT_NEAR(xf.p.y, 0.0f, 1e-6f);
}
