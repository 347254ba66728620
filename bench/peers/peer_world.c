/*
 * The large worlds of app/framework/LargeWorlds.cpp, built for the peer engine with the same
 * numbers, for a side-by-side timing by run-peers.sh. Only for that comparison.
 *
 * usage: peer_world WORLD SLEEPING(0|1) [STEPS]
 * prints: ms_per_step=F awake=N top=F escaped=N bodies=N
 */
#include <chipmunk/chipmunk.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Pendra mixes friction as the square root of the product, the peer as the product: every
 * shape gets sqrt(0.2) so that each pair mixes to 0.2. */
static const cpFloat friction = 0.44721359549995793;

static void AddEdge(cpSpace* space, cpFloat ax, cpFloat ay, cpFloat bx, cpFloat by)
{
    cpShape* shape =
        cpSpaceAddShape(space, cpSegmentShapeNew(cpSpaceGetStaticBody(space), cpv(ax, ay), cpv(bx, by), 0.0));
    cpShapeSetFriction(shape, friction);
    cpShapeSetElasticity(shape, 0.0);
}

/* The body is given its mass and moment directly: side 0.25 at density 1 gives a mass of 0.0625,
   side 1 at density 5 gives 5. */
static void AddSizedBox(cpSpace* space, cpFloat x, cpFloat y, cpFloat size, cpFloat density)
{
    cpFloat mass = density * size * size;
    cpBody* body = cpSpaceAddBody(space, cpBodyNew(mass, cpMomentForBox(mass, size, size)));
    cpBodySetPosition(body, cpv(x, y));
    cpShape* shape = cpSpaceAddShape(space, cpBoxShapeNew(body, size, size, 0.0));
    cpShapeSetFriction(shape, friction);
    cpShapeSetElasticity(shape, 0.0);
}

/* A unit box of density 5. */
static void AddBox(cpSpace* space, cpFloat x, cpFloat y)
{
    AddSizedBox(space, x, y, 1.0, 5.0);
}

static void AddBall(cpSpace* space, cpFloat x, cpFloat y, cpFloat radius)
{
    cpFloat mass = M_PI * radius * radius; /* density 1 */
    cpBody* body = cpSpaceAddBody(space, cpBodyNew(mass, cpMomentForCircle(mass, 0.0, radius, cpvzero)));
    cpBodySetPosition(body, cpv(x, y));
    cpShape* shape = cpSpaceAddShape(space, cpCircleShapeNew(body, radius, cpvzero));
    cpShapeSetFriction(shape, friction);
    cpShapeSetElasticity(shape, 0.0);
}

/* Same float arithmetic as the Pendra builder, so both start from the same positions. */
static void MakePyramid(cpSpace* space, int rows, float originX, float rowGap)
{
    /* The first row's centres sit half a box plus rowGap above y = 0: a gap of 0.25 starts them at
       0.75, a gap of 0 starts them touching the ground. */
    float rowX = originX, rowY = 0.5f + rowGap;
    for (int i = 0; i < rows; ++i)
    {
        float x = rowX;
        /* Row i holds rows - i boxes, so 100 rows make 5050. */
        for (int j = i; j < rows; ++j)
        {
            AddBox(space, x, rowY);
            x += 1.125f;
        }
        /* Half the 1.125 spacing, which centres each box over the space between two below it. */
        rowX += 0.5625f;
        rowY += 1.0f + rowGap;
    }
}

static void BuildPyramid(cpSpace* space, int rows, float rowGap)
{
    float halfWidth = 0.5625f * (float)rows;
    AddEdge(space, -halfWidth - 20.0f, 0.0, halfWidth + 20.0f, 0.0);
    MakePyramid(space, rows, -halfWidth + 0.5f, rowGap);
}

static void BuildPyramidRow(cpSpace* space)
{
    AddEdge(space, -20.0, 0.0, 12.0 * 100 + 20.0, 0.0);
    for (int i = 0; i < 100; ++i)
    {
        /* A bottom row of ten spans 11.125 from side to side, so a pitch of 12 leaves 0.875
           between neighbouring pyramids. */
        MakePyramid(space, 10, 12.0f * (float)i, 0.0f);
    }
}

static void BuildRain(cpSpace* space)
{
    AddEdge(space, -20.0, 0.0, 20.0, 0.0);
    AddEdge(space, -20.0, 0.0, -20.0, 60.0);
    AddEdge(space, 20.0, 0.0, 20.0, 60.0);
    for (int layer = 0; layer < 50; ++layer)
    {
        /* Odd layers shift sideways; the furthest centre is then 18.05 + 0.3 = 18.35, still inside
           the wall at 20. */
        float shift = (layer & 1) != 0 ? 0.3f : 0.0f;
        for (int column = 0; column < 40; ++column)
        {
            AddBall(space, -19.0f + 0.95f * (float)column + shift, 4.0f + (float)layer, 0.25);
        }
    }
}

/* Four walls 20 m long (density 5) about (0, 10), turning at 0.05 pi rad/s on a motor of up to
 * 1e8 N m, as app/framework/LargeWorlds.cpp builds it. */
static void BuildTumbler(cpSpace* space)
{
    /* The boxes are in the container's own coordinates; neighbours overlap at the corners, so the
       walls leave no opening. */
    cpBB walls[4] = {cpBBNew(9.5, -10.0, 10.5, 10.0), cpBBNew(-10.5, -10.0, -9.5, 10.0),
                     cpBBNew(-10.0, 9.5, 10.0, 10.5), cpBBNew(-10.0, -10.5, 10.0, -9.5)};
    cpFloat wallMass = 5.0 * 20.0;
    cpFloat moment = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        /* cpMomentForBox2 counts each wall's offset from the container's centre as well as its
           shape, so the moments can simply be summed. */
        moment += cpMomentForBox2(wallMass, walls[i]);
    }
    cpBody* container = cpSpaceAddBody(space, cpBodyNew(4.0 * wallMass, moment));
    cpBodySetPosition(container, cpv(0.0, 10.0));
    for (int i = 0; i < 4; ++i)
    {
        cpShape* shape = cpSpaceAddShape(space, cpBoxShapeNew2(container, walls[i], 0.0));
        cpShapeSetFriction(shape, friction);
        cpShapeSetElasticity(shape, 0.0);
    }
    cpBody* ground = cpSpaceGetStaticBody(space);
    /* The pivot is given as a world point and turned into an anchor on each body here, so the
       container must already be in place. */
    cpSpaceAddConstraint(space, cpPivotJointNew(ground, container, cpv(0.0, 10.0)));
    cpConstraint* motor = cpSpaceAddConstraint(space, cpSimpleMotorNew(ground, container, 0.05 * M_PI));
    cpConstraintSetMaxForce(motor, 1.0e8);
}

struct EndState
{
    int awake, escaped, bodies;
    cpFloat top;
    cpFloat escapeHeight;
};

/* Called by cpSpaceEachBody for one body at a time, adding to the EndState in data. The tumbler's
   container is dynamic, so it is counted beside the boxes. */
static void Measure(cpBody* body, void* data)
{
    struct EndState* state = (struct EndState*)data;
    cpFloat escapeHeight = state->escapeHeight;
    if (cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC)
    {
        return;
    }
    ++state->bodies;
    state->awake += cpBodyIsSleeping(body) ? 0 : 1;
    cpFloat y = cpBodyGetPosition(body).y;
    state->top = y > state->top ? y : state->top;
    state->escaped += y < escapeHeight ? 1 : 0;
}

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: peer_world WORLD SLEEPING(0|1) [STEPS]\n");
        return 2;
    }
    const char* name = argv[1];
    int sleeping = atoi(argv[2]);
    int steps = 500;
    int tumbler = 0;

    cpSpace* space = cpSpaceNew();
    cpSpaceSetGravity(space, cpv(0.0, -10.0));
    cpSpaceSetIterations(space, 10);
    cpSpaceSetCollisionSlop(space, 0.005);
    /* Pendra's bodies sleep after half a second at rest. */
    cpSpaceSetSleepTimeThreshold(space, sleeping ? 0.5 : INFINITY);

    /* 17 is the length of the prefix with its trailing space, so atoi reads the row count after
       it; a tail without digits gives 0 rows. */
    if (strncmp(name, "standing pyramid ", 17) == 0)
    {
        BuildPyramid(space, atoi(name + 17), 0.0f);
    }
    else if (strcmp(name, "gapped pyramid 100") == 0)
    {
        BuildPyramid(space, 100, 0.25f);
    }
    else if (strcmp(name, "100 pyramids of 10") == 0)
    {
        BuildPyramidRow(space);
    }
    else if (strcmp(name, "tumbler") == 0)
    {
        BuildTumbler(space);
        steps = 1000;
        tumbler = 1;
    }
    else if (strcmp(name, "rain") == 0)
    {
        BuildRain(space);
        steps = 1000;
    }
    else
    {
        fprintf(stderr, "peer_world: unknown world '%s'\n", name);
        return 2;
    }
    /* Comes after the world is chosen, since the branches above set their own step counts and
       would overwrite the argument. */
    if (argc > 3)
    {
        steps = atoi(argv[3]);
    }

    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (int i = 0; i < steps; ++i)
    {
        /* One box a step is added at the container's centre for the first 800 steps, within the
           timed span. A run of 500 steps therefore ends with 501 bodies, the container included. */
        if (tumbler && i < 800)
        {
            AddSizedBox(space, 0.0, 10.0, 0.25, 1.0);
        }
        cpSpaceStep(space, 1.0 / 60.0);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    /* The nanosecond difference may be negative and the sum still holds: 1.9 s to 3.1 s gives 2000
       - 800 = 1200 ms. */
    double ms = (double)(end.tv_sec - start.tv_sec) * 1e3 + (double)(end.tv_nsec - start.tv_nsec) * 1e-6;

    /* top starts so low that the first body replaces it. The tumbler's outer corners are 14.5 from
       its centre at y = 10 and reach down to -4.5, so a box centre below -5 has left it. */
    struct EndState state = {0, 0, 0, -1e30, tumbler ? -5.0 : -1.0};
    cpSpaceEachBody(space, Measure, &state);
    printf("ms_per_step=%.4f awake=%d top=%.3f escaped=%d bodies=%d\n", ms / steps, state.awake,
           state.top, state.escaped, state.bodies);
    return 0;
}
