// The scenes in the order the list box shows them; a new scene adds its header here and
// one row at its place in the list.
#include "app/framework/SceneRegistry.h"

#include "app/scenes/vantor_Trajectories.h"
#include "app/scenes/vantor_Conveyors.h"
#include "app/scenes/ConvexHull.h"
#include "app/scenes/VaryingRestitution.h"
#include "app/scenes/Tumbler.h"
#include "app/scenes/Tiles.h"
#include "app/scenes/DumpShell.h"
#include "app/scenes/Gears.h"
#include "app/scenes/Cantilever.h"
#include "app/scenes/CharacterCollision.h"
#include "app/scenes/EdgeTest.h"
#include "app/scenes/BodyTypes.h"
#include "app/scenes/ShapeEditing.h"
#include "app/scenes/Car.h"
#include "app/scenes/ApplyForce.h"
#include "app/scenes/Prismatic.h"
#include "app/scenes/VerticalStack.h"
#include "app/scenes/SphereStack.h"
#include "app/scenes/Revolute.h"
#include "app/scenes/Pulleys.h"
#include "app/scenes/PolyShapes.h"
#include "app/scenes/Web.h"
#include "app/scenes/RopeJoint.h"
#include "app/scenes/OneSidedPlatform.h"
#include "app/scenes/Pinball.h"
#include "app/scenes/BulletTest.h"
#include "app/scenes/ContinuousTest.h"
#include "app/scenes/TimeOfImpact.h"
#include "app/scenes/RayCast.h"
#include "app/scenes/Confined.h"
#include "app/scenes/Pyramid.h"
#include "app/scenes/Quorrel.h"
#include "app/scenes/EdgeShapes.h"
#include "app/scenes/PolyCollision.h"
#include "app/scenes/Bridge.h"
#include "app/scenes/Breakable.h"
#include "app/scenes/Chain.h"
#include "app/scenes/CollisionFiltering.h"
#include "app/scenes/CollisionProcessing.h"
#include "app/scenes/CompoundShapes.h"
#include "app/scenes/DistanceTest.h"
#include "app/scenes/Dominos.h"
#include "app/scenes/DynamicTreeTest.h"
#include "app/scenes/SensorTest.h"
#include "app/scenes/SliderCrank.h"
#include "app/scenes/VaryingFriction.h"
#include "app/scenes/AddPair.h"

// Each row pairs the shown name with a function that allocates the scene, so no scene is built
// until its Create is called, and each call gives a new one. The row of two nulls marks the end
// for code that walks the table without a count, so new rows must go above it. A row's position is
// also its index: Trajectories is 0 and Revolute is 18, and a row inserted between them would move
// Revolute to 19. The name is only text and need not match the class, as "Ray-Cast" and RayCast
// show.
SceneEntry g_testEntries[] = {
    {"Trajectories", vantor_Trajectories::Create},
    {"Conveyor belts", vantor_Conveyors::Create},
    {"Convex Hull", ConvexHull::Create},
    {"Varying Restitution", VaryingRestitution::Create},
    {"Tumbler", Tumbler::Create},
    {"Tiles", Tiles::Create},
    {"Dump Shell", DumpShell::Create},
    {"Gears", Gears::Create},
    {"Cantilever", Cantilever::Create},
    {"Character Collision", CharacterCollision::Create},
    {"Edge Test", EdgeTest::Create},
    {"Body Types", BodyTypes::Create},
    {"Shape Editing", ShapeEditing::Create},
    {"Car", Car::Create},
    {"Apply Force", ApplyForce::Create},
    {"Prismatic", Prismatic::Create},
    {"Vertical Stack", VerticalStack::Create},
    {"SphereStack", SphereStack::Create},
    {"Revolute", Revolute::Create},
    {"Pulleys", Pulleys::Create},
    {"Polygon Shapes", PolyShapes::Create},
    {"Web", Web::Create},
    {"RopeJoint", RopeJoint::Create},
    {"One-Sided Platform", OneSidedPlatform::Create},
    {"Pinball", Pinball::Create},
    {"Bullet Test", BulletTest::Create},
    {"Continuous Test", ContinuousTest::Create},
    {"Time of Impact", TimeOfImpact::Create},
    {"Ray-Cast", RayCast::Create},
    {"Confined", Confined::Create},
    {"Pyramid", Pyramid::Create},
    {"Quorrel's Walker", Quorrel::Create},
    {"Edge Shapes", EdgeShapes::Create},
    {"PolyCollision", PolyCollision::Create},
    {"Bridge", Bridge::Create},
    {"Breakable", Breakable::Create},
    {"Chain", Chain::Create},
    {"Collision Filtering", CollisionFiltering::Create},
    {"Collision Processing", CollisionProcessing::Create},
    {"Compound Shapes", CompoundShapes::Create},
    {"Distance Test", DistanceTest::Create},
    {"Dominos", Dominos::Create},
    {"Dynamic Tree", DynamicTreeTest::Create},
    {"Sensor Test", SensorTest::Create},
    {"Slider Crank", SliderCrank::Create},
    {"Varying Friction", VaryingFriction::Create},
    {"Add Pair Stress Test", AddPair::Create},
    {nullptr, nullptr},
};
