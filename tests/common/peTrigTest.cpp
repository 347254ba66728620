#include "engine/common/peTrig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Distance in units in the last place between two floats of the same sign region.
int64_t UlpDistance(float a, float b)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    int64_t ka = ia < 0 ? int64_t(INT32_MIN) - ia : ia;
    int64_t kb = ib < 0 ? int64_t(INT32_MIN) - ib : ib;
    return ka > kb ? ka - kb : kb - ka;
}

// A float sweep over [-limit, limit] that also visits every binade near zero.
template <typename Check> void Sweep(float limit, int steps, Check check)
{
    for (int i = 0; i <= steps; ++i)
    {
        float x = -limit + 2.0f * limit * float(i) / float(steps);
        check(x);
    }
    for (float x = 1.0e-30f; x < limit; x *= 1.37f)
    {
        check(x);
        check(-x);
    }
}
} // namespace

TEST(Trig, SineAndCosineStayWithinOneUlpOfTheExactValue)
{
    int64_t worstSin = 0, worstCos = 0;
    Sweep(1000.0f, 400000,
          [&](float x)
          {
              float s, c;
              peSinCos(x, &s, &c);
              worstSin = std::max(worstSin, UlpDistance(s, float(std::sin(double(x)))));
              worstCos = std::max(worstCos, UlpDistance(c, float(std::cos(double(x)))));
              ASSERT_EQ(peSin(x), s) << "peSin and peSinCos disagree at " << x;
              ASSERT_EQ(peCos(x), c) << "peCos and peSinCos disagree at " << x;
          });
    EXPECT_LE(worstSin, 1);
    EXPECT_LE(worstCos, 1);
}

// Below 2^-12 the cosine is taken as exactly 1 without its polynomial: it must be the
// polynomial's own result there, or worlds would change, and only there, where the margin to
// the rounding boundary is thinnest near the threshold.
TEST(Trig, TinyAnglesGiveTheSameCosineAsThePolynomial)
{
    auto check = [](float x)
    {
        float s, c;
        peSinCos(x, &s, &c);
        ASSERT_EQ(c, float(peTrigDetail::CosPolynomial(x))) << "cosine at " << x;
    };
    // Every float of the binade below the threshold and of the one above, both signs.
    for (float x = 1.0f / 8192.0f; x < 1.0f / 2048.0f; x = std::nextafter(x, 1.0f))
    {
        check(x);
        check(-x);
    }
    for (float x = 1.0e-30f; x < 1.0f / 8192.0f; x *= 1.001f)
    {
        check(x);
        check(-x);
    }
}

TEST(Trig, LargeAnglesReduceAccurately)
{
    const float angles[] = {1.0e4f, 123456.7f, -3.0e6f, 2.5e7f, 3.9e8f};
    for (float x : angles)
    {
        EXPECT_LE(UlpDistance(peSin(x), float(std::sin(double(x)))), 1) << x;
        EXPECT_LE(UlpDistance(peCos(x), float(std::cos(double(x)))), 1) << x;
    }
    // Past the reduction limit only boundedness and determinism are promised.
    float s, c;
    peSinCos(3.0e38f, &s, &c);
    EXPECT_LE(std::fabs(s), 1.0f);
    EXPECT_LE(std::fabs(c), 1.0f);
}

TEST(Trig, SpecialAnglesFollowTheCLibraryConventions)
{
    EXPECT_EQ(peSin(0.0f), 0.0f);
    EXPECT_TRUE(std::signbit(peSin(-0.0f))) << "sin(-0) keeps the sign of zero";
    EXPECT_EQ(peCos(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(peSin(INFINITY)));
    EXPECT_TRUE(std::isnan(peCos(-INFINITY)));
    EXPECT_TRUE(std::isnan(peSin(NAN)));
}

TEST(Trig, Atan2StaysWithinOneUlpInEveryQuadrant)
{
    int64_t worst = 0;
    for (int i = 0; i < 2000; ++i)
    {
        float angle = -3.14159f + 6.28318f * float(i) / 2000.0f;
        for (float radius : {1.0e-20f, 0.003f, 1.0f, 77.0f, 1.0e20f})
        {
            float y = radius * std::sin(angle);
            float x = radius * std::cos(angle);
            worst = std::max(worst,
                             UlpDistance(peAtan2(y, x), float(std::atan2(double(y), double(x)))));
        }
    }
    EXPECT_LE(worst, 1);
}

TEST(Trig, Atan2ZerosAndInfinitiesFollowTheCLibraryConventions)
{
    struct Case
    {
        float y, x;
    };
    const Case cases[] = {
        {0.0f, 1.0f},         {-0.0f, 1.0f},         {0.0f, -1.0f},         {-0.0f, -1.0f},
        {0.0f, 0.0f},         {-0.0f, 0.0f},         {0.0f, -0.0f},         {-0.0f, -0.0f},
        {1.0f, 0.0f},         {-1.0f, -0.0f},        {INFINITY, 1.0f},      {-INFINITY, -5.0f},
        {2.0f, INFINITY},     {-2.0f, INFINITY},     {2.0f, -INFINITY},     {-2.0f, -INFINITY},
        {INFINITY, INFINITY}, {-INFINITY, INFINITY}, {INFINITY, -INFINITY}, {-INFINITY, -INFINITY},
        {1.0e-45f, 1.0e38f},  {3.0e38f, 1.0e-45f}};
    for (const Case& c : cases)
    {
        float expected = atan2f(c.y, c.x);
        float actual = peAtan2(c.y, c.x);
        EXPECT_EQ(actual, expected) << "atan2(" << c.y << ", " << c.x << ")";
        EXPECT_EQ(std::signbit(actual), std::signbit(expected))
            << "atan2(" << c.y << ", " << c.x << ")";
    }
    EXPECT_TRUE(std::isnan(peAtan2(NAN, 1.0f)));
    EXPECT_TRUE(std::isnan(peAtan2(1.0f, NAN)));
}
