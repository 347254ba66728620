#ifndef LARGE_WORLDS_H
#define LARGE_WORLDS_H

#include "app/framework/WorldChecksum.h"

#include "engine/dynamics/peWorld.h"

#include <cstdint>

// The large worlds the benchmarks time and the golden tests pin: each is built in code into an
// empty world with gravity (0, −10), every fixture friction 0.2 and restitution 0, stepped at
// 60 Hz with 8 velocity and 3 position iterations. The peer benchmark builds the same worlds
// with the same numbers.

/// A large world: its name, how many steps it is measured over, how it is built and, for a
/// world that is fed while it runs, what happens before each step (null for the others).
struct LargeWorld
{
    const char* name;
    int32 steps;
    void (*build)(peWorld* world);
    void (*beforeStep)(peWorld* world, int32 step);
    float32 escapeHeight; ///< a dynamic body whose centre ends below this has escaped (metres)
};

/// Standing pyramids of 20, 40, 80, 100 and 160 rows, 100 ten-row pyramids side by side, the
/// "Pyramid" layout at 100 rows, the rain and the tumbler; the list ends with a null name.
extern const LargeWorld g_largeWorlds[];

/// The large world of that name, or null.
const LargeWorld* FindLargeWorld(const char* name);

/// A pyramid of rows unit boxes standing on a ground edge 20 m longer than it on each side,
/// centred on x = 0, rows touching: its top box starts at y = rows − 0.5.
void BuildStandingPyramid(peWorld* world, int32 rows);

/// 100 standing ten-row pyramids side by side on one ground edge, 12 m apart.
void BuildPyramidRow(peWorld* world);

/// 2,000 circles of radius 0.25 (density 1) in 40 columns and 50 layers falling into a box
/// 40 m wide and 60 m high.
void BuildRain(peWorld* world);

/// A container of four walls 20 m long (density 5) turning at 0.05π rad/s about (0, 10) on
/// a motor of up to 10^8 N·m.
void BuildTumbler(peWorld* world);

/// Drops one box of half-size 0.125 (density 1) into the tumbler's middle before each of its
/// first 800 steps.
void FeedTumbler(peWorld* world, int32 step);

/// Steps a large world as the benchmarks do, from step number first on, count times.
void StepLargeWorld(const LargeWorld& entry, peWorld* world, int32 first, int32 count);

/// 1.0f / 60.0f: the step of every large world.
constexpr float32 largeWorldTimeStep = 1.0f / 60.0f;

/// What a large world looks like after its steps.
struct LargeWorldState
{
    int32 bodies;    ///< Dynamic bodies.
    int32 awake;     ///< Dynamic bodies awake.
    float32 top;     ///< Height of the highest dynamic body's centre (metres).
    int32 escaped;   ///< Dynamic bodies below the world's escape height.
};

/// The end state of world, built as entry.
LargeWorldState MeasureLargeWorld(const LargeWorld& entry, const peWorld* world);

#endif
