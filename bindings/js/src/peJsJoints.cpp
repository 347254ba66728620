// Joints for JavaScript: creation from a checked definition object, and each kind's getters
// and setters by number. The numbers are the package's table (lib/joints.js); a number a kind
// does not have reads as NaN and sets nothing.

#include "bindings/js/src/peJsObjects.h"
#include "bindings/js/src/peJsDefinition.h"
#include "bindings/js/src/peJsWorld.h"

#include "engine/pendra.h"

#include <emscripten/bind.h>

#include <cmath>

using emscripten::val;

namespace
{

/// What the package's getter and setter numbers name.
enum JointValue
{
    // The values are written out because the package passes these bare numbers. Renumbering one
    // entry on this side alone would make a getter quietly answer with a different quantity.
    v_length = 0,
    v_frequency = 1,
    v_dampingRatio = 2,
    v_maxForce = 3,
    v_maxTorque = 4,
    v_ratio = 5,
    v_maxLength = 6,
    v_referenceAngle = 7,
    v_jointAngle = 8,
    v_jointTranslation = 9,
    v_jointSpeed = 10,
    v_limitEnabled = 11,
    v_lowerLimit = 12,
    v_upperLimit = 13,
    v_limitState = 14,
    v_motorEnabled = 15,
    v_motorSpeed = 16,
    v_maxMotorTorque = 17,
    v_maxMotorForce = 18,
    v_motorTorque = 19,
    v_motorForce = 20,
    v_lengthA = 21,
    v_lengthB = 22,
    v_referenceLengthA = 23,
    v_referenceLengthB = 24,
    // Answered by the gear joint alone, as an address rather than a measurement.
    v_joint1 = 25,
    v_joint2 = 26,
    // For setting only: lower and upper travel together in a and b. Reading goes through
    // v_lowerLimit and v_upperLimit, and asking a getter for this number gives NaN.
    v_limits = 27,
    v_target = 28,
    v_localAxisA = 29,
    v_groundAnchorA = 30,
    v_groundAnchorB = 31
};

// NaN rather than 0, because 0 is a proper answer for an angle, a speed or a flag. NaN does not
// equal itself, so a caller has to test for it with isNaN and not with a comparison.
const double noValue = std::nan("");

// Getters have one return type, double, so a flag travels as 1 or 0 and stays distinct from the
// NaN of an unknown number.
double Flag(bool flag)
{
    return flag ? 1.0 : 0.0;
}

// A getter can return just one double, so a vector goes out through scratch slots 0 and 1. The
// constant true becomes 1 through Flag and tells the caller that the slots hold the answer. They
// must be read before another call writes to the scratch floats.
bool WriteVec(const peVec2& v)
{
    peJsScratch()[0] = v.x;
    peJsScratch()[1] = v.y;
    return true;
}

// Limits, motor and angle of a revolute joint. A translation, a motor force or an axis is not
// among the cases, so those numbers end in NaN.
double GetRevolute(const peRevoluteJoint* j, int32 value, float32 invDt)
{
    switch (value)
    {
    case v_referenceAngle: return j->GetReferenceAngle();
    case v_jointAngle: return j->GetJointAngle();
    case v_jointSpeed: return j->GetJointSpeed();
    case v_limitEnabled: return Flag(j->IsLimitEnabled());
    case v_lowerLimit: return j->GetLowerLimit();
    case v_upperLimit: return j->GetUpperLimit();
    // The engine's enum value goes out as a plain number, so the script side has to know the same
    // numbering.
    case v_limitState: return double(j->GetLimitState());
    case v_motorEnabled: return Flag(j->IsMotorEnabled());
    case v_motorSpeed: return j->GetMotorSpeed();
    case v_maxMotorTorque: return j->GetMaxMotorTorque();
    // The one case that uses invDt, the inverse of the time step. For the other numbers the caller
    // may pass anything.
    case v_motorTorque: return j->GetMotorTorque(invDt);
    default: return noValue;
    }
}

// Parallel to GetRevolute, with translation in place of angle and motor force in place of motor
// torque. The two motor maxima have separate numbers, 17 for torque and 18 for force, so a
// mixed-up number reads as NaN instead of a value in the wrong unit.
double GetPrismatic(const pePrismaticJoint* j, int32 value, float32 invDt)
{
    switch (value)
    {
    case v_referenceAngle: return j->GetReferenceAngle();
    case v_jointTranslation: return j->GetJointTranslation();
    case v_jointSpeed: return j->GetJointSpeed();
    case v_limitEnabled: return Flag(j->IsLimitEnabled());
    case v_lowerLimit: return j->GetLowerLimit();
    case v_upperLimit: return j->GetUpperLimit();
    case v_limitState: return double(j->GetLimitState());
    case v_motorEnabled: return Flag(j->IsMotorEnabled());
    case v_motorSpeed: return j->GetMotorSpeed();
    case v_maxMotorForce: return j->GetMaxMotorForce();
    case v_motorForce: return j->GetMotorForce(invDt);
    // Returns 1 and leaves the axis in scratch slots 0 and 1.
    case v_localAxisA: return Flag(WriteVec(j->GetLocalAxisA()));
    default: return noValue;
    }
}

// A wheel joint has a motor and a spring but answers no limit numbers. Its translation is a
// length, yet its motor is measured as torque, so v_motorTorque applies here and v_motorForce does
// not.
double GetWheel(const peWheelJoint* j, int32 value, float32 invDt)
{
    switch (value)
    {
    case v_jointTranslation: return j->GetJointTranslation();
    case v_jointSpeed: return j->GetJointSpeed();
    case v_motorEnabled: return Flag(j->IsMotorEnabled());
    case v_motorSpeed: return j->GetMotorSpeed();
    case v_maxMotorTorque: return j->GetMaxMotorTorque();
    case v_motorTorque: return j->GetMotorTorque(invDt);
    // The spring getters have longer names on this class but answer to the same numbers, 1 and 2,
    // as those of the distance, mouse and weld joints.
    case v_frequency: return j->GetSpringFrequencyHz();
    case v_dampingRatio: return j->GetSpringDampingRatio();
    case v_localAxisA: return Flag(WriteVec(j->GetLocalAxisA()));
    default: return noValue;
    }
}

// The kinds without a motor. The kind picks the cast, then a chain of conditions picks the value.
// Each chain ends in noValue, which is a double, so the float results before it are widened to
// double as well.
double GetOther(const peJoint* joint, int32 value)
{
    switch (joint->GetType())
    {
    case peJointKind::distance:
    {
        const peDistanceJoint* j = static_cast<const peDistanceJoint*>(joint);
        return value == v_length ? j->GetLength()
               : value == v_frequency ? j->GetFrequency()
               : value == v_dampingRatio ? j->GetDampingRatio()
                                         : noValue;
    }
    case peJointKind::friction:
    {
        const peFrictionJoint* j = static_cast<const peFrictionJoint*>(joint);
        return value == v_maxForce ? j->GetMaxForce()
               : value == v_maxTorque ? j->GetMaxTorque()
                                      : noValue;
    }
    case peJointKind::gear:
    {
        // Const is dropped for the calls to GetJoint1 and GetJoint2. The two addresses leave as
        // doubles, which hold whole numbers exactly up to 2 to the power 53, so a 32-bit address
        // comes through unchanged.
        peGearJoint* j = const_cast<peGearJoint*>(static_cast<const peGearJoint*>(joint));
        return value == v_ratio ? j->GetRatio()
               : value == v_joint1 ? double(peJsAddressOf(j->GetJoint1()))
               : value == v_joint2 ? double(peJsAddressOf(j->GetJoint2()))
                                   : noValue;
    }
    case peJointKind::mouse:
    {
        const peMouseJoint* j = static_cast<const peMouseJoint*>(joint);
        // The target is a point and takes the scratch route of WriteVec, while the other three
        // values are returned directly.
        return value == v_maxForce ? j->GetMaxForce()
               : value == v_frequency ? j->GetFrequency()
               : value == v_dampingRatio ? j->GetDampingRatio()
               : value == v_target ? Flag(WriteVec(j->GetTarget()))
                                   : noValue;
    }
    case peJointKind::pulley:
    {
        const pePulleyJoint* j = static_cast<const pePulleyJoint*>(joint);
        return value == v_lengthA ? j->GetLengthA()
               : value == v_lengthB ? j->GetLengthB()
               : value == v_referenceLengthA ? j->GetReferenceLengthA()
               : value == v_referenceLengthB ? j->GetReferenceLengthB()
               : value == v_ratio ? j->GetRatio()
               : value == v_groundAnchorA ? Flag(WriteVec(j->GetGroundAnchorA()))
               : value == v_groundAnchorB ? Flag(WriteVec(j->GetGroundAnchorB()))
                                          : noValue;
    }
    case peJointKind::rope:
    {
        const peRopeJoint* j = static_cast<const peRopeJoint*>(joint);
        return value == v_maxLength ? j->GetMaxLength()
               : value == v_limitState ? double(j->GetLimitState())
                                       : noValue;
    }
    case peJointKind::weld:
    {
        const peWeldJoint* j = static_cast<const peWeldJoint*>(joint);
        return value == v_referenceAngle ? j->GetReferenceAngle()
               : value == v_frequency ? j->GetFrequency()
               : value == v_dampingRatio ? j->GetDampingRatio()
                                         : noValue;
    }
    default: return noValue;
    }
}

// Splits by kind first and by number second, since the same number may be valid for several kinds:
// 2 is a damping ratio for distance, mouse, weld and wheel. The address must belong to a live
// joint, because its kind is read at once and decides an unchecked static_cast.
double JointGet(peJsAddress address, int32 value, float32 invDt)
{
    const peJoint* joint = peJsFrom<peJoint>(address);
    switch (joint->GetType())
    {
    case peJointKind::revolute:
        return GetRevolute(static_cast<const peRevoluteJoint*>(joint), value, invDt);
    case peJointKind::prismatic:
        return GetPrismatic(static_cast<const pePrismaticJoint*>(joint), value, invDt);
    case peJointKind::wheel: return GetWheel(static_cast<const peWheelJoint*>(joint), value, invDt);
    default: return GetOther(joint, value);
    }
}

// Two floats serve all setters. The pair is needed for v_limits alone; elsewhere b is ignored.
// Measured values such as the joint angle or the motor torque have no case, so trying to set them
// changes nothing.
void SetRevolute(peRevoluteJoint* j, int32 value, float32 a, float32 b)
{
    switch (value)
    {
    // Flags arrive as floats: 0 switches off, and any other value switches on.
    case v_limitEnabled: j->EnableLimit(a != 0.0f); break;
    case v_limits: j->SetLimits(a, b); break;
    case v_motorEnabled: j->EnableMotor(a != 0.0f); break;
    case v_motorSpeed: j->SetMotorSpeed(a); break;
    case v_maxMotorTorque: j->SetMaxMotorTorque(a); break;
    default: break;
    }
}

void SetPrismatic(pePrismaticJoint* j, int32 value, float32 a, float32 b)
{
    switch (value)
    {
    case v_limitEnabled: j->EnableLimit(a != 0.0f); break;
    // Both bounds go in with one call, so the engine is never handed a new lower bound next to an
    // old upper one.
    case v_limits: j->SetLimits(a, b); break;
    case v_motorEnabled: j->EnableMotor(a != 0.0f); break;
    case v_motorSpeed: j->SetMotorSpeed(a); break;
    case v_maxMotorForce: j->SetMaxMotorForce(a); break;
    default: break;
    }
}

// Takes no b, because no wheel value needs a pair.
void SetWheel(peWheelJoint* j, int32 value, float32 a)
{
    switch (value)
    {
    case v_motorEnabled: j->EnableMotor(a != 0.0f); break;
    case v_motorSpeed: j->SetMotorSpeed(a); break;
    case v_maxMotorTorque: j->SetMaxMotorTorque(a); break;
    case v_frequency: j->SetSpringFrequencyHz(a); break;
    case v_dampingRatio: j->SetSpringDampingRatio(a); break;
    default: break;
    }
}

// The counterpart of GetOther, with fewer numbers: pulley and rope joints fall to the default and
// cannot be changed after creation, and a weld joint's reference angle can be read but not set.
void SetOther(peJoint* joint, int32 value, float32 a, float32 b)
{
    switch (joint->GetType())
    {
    case peJointKind::distance:
    {
        peDistanceJoint* j = static_cast<peDistanceJoint*>(joint);
        // Separate ifs behave like a switch here, since value can equal at most one of the
        // numbers.
        if (value == v_length) j->SetLength(a);
        if (value == v_frequency) j->SetFrequency(a);
        if (value == v_dampingRatio) j->SetDampingRatio(a);
        break;
    }
    case peJointKind::friction:
    {
        peFrictionJoint* j = static_cast<peFrictionJoint*>(joint);
        if (value == v_maxForce) j->SetMaxForce(a);
        if (value == v_maxTorque) j->SetMaxTorque(a);
        break;
    }
    case peJointKind::gear:
        if (value == v_ratio) static_cast<peGearJoint*>(joint)->SetRatio(a);
        break;
    case peJointKind::mouse:
    {
        peMouseJoint* j = static_cast<peMouseJoint*>(joint);
        if (value == v_maxForce) j->SetMaxForce(a);
        if (value == v_frequency) j->SetFrequency(a);
        if (value == v_dampingRatio) j->SetDampingRatio(a);
        // The only value in this function that uses b: a and b are the x and y of the new target.
        if (value == v_target) j->SetTarget(peVec2(a, b));
        break;
    }
    case peJointKind::weld:
    {
        peWeldJoint* j = static_cast<peWeldJoint*>(joint);
        if (value == v_frequency) j->SetFrequency(a);
        if (value == v_dampingRatio) j->SetDampingRatio(a);
        break;
    }
    default: break;
    }
}

// Dispatches like JointGet, so a kind added to one belongs in the other too. Nothing is returned,
// which means a number the kind does not have passes without a sign to the caller.
void JointSet(peJsAddress address, int32 value, float32 a, float32 b)
{
    peJoint* joint = peJsFrom<peJoint>(address);
    switch (joint->GetType())
    {
    case peJointKind::revolute: SetRevolute(static_cast<peRevoluteJoint*>(joint), value, a, b); break;
    case peJointKind::prismatic:
        SetPrismatic(static_cast<pePrismaticJoint*>(joint), value, a, b);
        break;
    case peJointKind::wheel: SetWheel(static_cast<peWheelJoint*>(joint), value, a); break;
    default: SetOther(joint, value, a, b); break;
    }
}

/// What every kind has: kind, anchors, reaction, flags, bodies, and the local anchors of the
/// anchored kinds (zero for a mouse joint).
void JointState(peJsAddress address, float32 invDt)
{
    // Fills scratch slots 0 to 13 in one call, which spares the script a crossing per value. The
    // slot order is a contract with the reader on the other side: inserting a value in the middle
    // would shift all that follow.
    const peJoint* j = peJsFrom<peJoint>(address);
    float* out = peJsScratch();
    // The same numbering that peJsCreateJoint takes in "kind".
    out[0] = float(int32(j->GetType()));
    peVec2 a = j->GetAnchorA();
    peVec2 b = j->GetAnchorB();
    // Force and torque both depend on invDt, so the caller must pass the inverse of the step it
    // wants them measured against.
    peVec2 force = j->GetReactionForce(invDt);
    out[1] = a.x;
    out[2] = a.y;
    out[3] = b.x;
    out[4] = b.y;
    out[5] = force.x;
    out[6] = force.y;
    out[7] = j->GetReactionTorque(invDt);
    out[8] = j->GetCollideConnected() ? 1.0f : 0.0f;
    out[9] = j->IsActive() ? 1.0f : 0.0f;
    peVec2 localA(0.0f, 0.0f);
    peVec2 localB(0.0f, 0.0f);
    // The mouse joint is kept away from the cast to peAnchoredJoint, which static_cast would not
    // check. Another kind that does not derive from peAnchoredJoint would have to be excluded here
    // too.
    if (j->GetType() != peJointKind::mouse)
    {
        localA = static_cast<const peAnchoredJoint*>(j)->GetLocalAnchorA();
        localB = static_cast<const peAnchoredJoint*>(j)->GetLocalAnchorB();
    }
    out[10] = localA.x;
    out[11] = localA.y;
    out[12] = localB.x;
    out[13] = localB.y;
}

// False picks body A and true picks body B.
peJsAddress JointBody(peJsAddress address, bool second)
{
    peJoint* j = peJsFrom<peJoint>(address);
    return peJsAddressOf(second ? j->GetBodyB() : j->GetBodyA());
}

/// The anchors: Initialize from the world "anchor" when given, then the explicit members.
template <typename Def> void ReadAnchors(const val& def, Def* d)
{
    // Initialize takes the two bodies from the definition, so ReadBase must have run before this.
    if (peJsHas(def, "anchor"))
    {
        d->Initialize(d->bodyA, d->bodyB, peJsVec(def, "anchor"));
    }
    // Read after Initialize, so that a local anchor given explicitly replaces the one derived from
    // the world anchor.
    peJsRead(def, "localAnchorA", &d->localAnchorA);
    peJsRead(def, "localAnchorB", &d->localAnchorB);
}

// ReadAnchors for the kinds with an axis, prismatic and wheel. A definition that gives "anchor"
// must give "axis" as well, because Initialize takes both; one without "anchor" describes the axis
// through "localAxisA".
template <typename Def> void ReadAxisAnchors(const val& def, Def* d)
{
    if (peJsHas(def, "anchor"))
    {
        d->Initialize(d->bodyA, d->bodyB, peJsVec(def, "anchor"), peJsVec(def, "axis"));
    }
    peJsRead(def, "localAnchorA", &d->localAnchorA);
    peJsRead(def, "localAnchorB", &d->localAnchorB);
    peJsRead(def, "localAxisA", &d->localAxisA);
}

// Comes first in every Create function, since the Initialize calls that follow use the bodies set
// here. Both bodies are read without a test for presence, so each kind needs them, the mouse and
// gear joints included.
template <typename Def> void ReadBase(const val& def, Def* d)
{
    d->bodyA = peJsFrom<peBody>(def["bodyA"].as<peJsAddress>());
    d->bodyB = peJsFrom<peBody>(def["bodyB"].as<peJsAddress>());
    peJsRead(def, "collideConnected", &d->collideConnected);
}

// The common last step. A null joint from the world is turned into a refusal code in scratch slot
// 0; on success the slot is left as it was, which peJsCreateJoint has set to "none".
template <typename Def> peJoint* Create(peWorld* world, Def* d)
{
    peJoint* joint = world->CreateJoint(d);
    if (joint == nullptr)
    {
        peJsScratch()[0] = float(pe_jsRefusedDefinition);
    }
    return joint;
}

peJoint* CreateRevolute(peWorld* world, const val& def)
{
    peRevoluteJointDef d;
    ReadBase(def, &d);
    ReadAnchors(def, &d);
    // Follows ReadAnchors, so an explicit angle replaces whatever Initialize left in this member.
    peJsRead(def, "referenceAngle", &d.referenceAngle);
    peJsRead(def, "enableLimit", &d.enableLimit);
    peJsRead(def, "lowerAngle", &d.lowerAngle);
    peJsRead(def, "upperAngle", &d.upperAngle);
    peJsRead(def, "enableMotor", &d.enableMotor);
    peJsRead(def, "motorSpeed", &d.motorSpeed);
    peJsRead(def, "maxMotorTorque", &d.maxMotorTorque);
    return Create(world, &d);
}

peJoint* CreatePrismatic(peWorld* world, const val& def)
{
    pePrismaticJointDef d;
    ReadBase(def, &d);
    // Needs the axis variant, because a prismatic joint slides along a direction as well as having
    // an anchor.
    ReadAxisAnchors(def, &d);
    peJsRead(def, "referenceAngle", &d.referenceAngle);
    peJsRead(def, "enableLimit", &d.enableLimit);
    peJsRead(def, "lowerTranslation", &d.lowerTranslation);
    peJsRead(def, "upperTranslation", &d.upperTranslation);
    peJsRead(def, "enableMotor", &d.enableMotor);
    peJsRead(def, "maxMotorForce", &d.maxMotorForce);
    peJsRead(def, "motorSpeed", &d.motorSpeed);
    return Create(world, &d);
}

// Has two world anchors, one on each body, so it cannot share ReadAnchors, which passes Initialize
// a single common point.
peJoint* CreateDistance(peWorld* world, const val& def)
{
    peDistanceJointDef d;
    ReadBase(def, &d);
    // Only "anchorA" is tested, so it stands for the pair: a definition with it must have
    // "anchorB" too.
    if (peJsHas(def, "anchorA"))
    {
        d.Initialize(d.bodyA, d.bodyB, peJsVec(def, "anchorA"), peJsVec(def, "anchorB"));
    }
    peJsRead(def, "localAnchorA", &d.localAnchorA);
    peJsRead(def, "localAnchorB", &d.localAnchorB);
    // After Initialize, so a given length wins over one worked out from the anchors and the joint
    // can start stretched or compressed.
    peJsRead(def, "length", &d.length);
    peJsRead(def, "frequencyHz", &d.frequencyHz);
    peJsRead(def, "dampingRatio", &d.dampingRatio);
    return Create(world, &d);
}

peJoint* CreatePulley(peWorld* world, const val& def)
{
    pePulleyJointDef d;
    ReadBase(def, &d);
    if (peJsHas(def, "anchorA"))
    {
        // Initialize wants the ratio as an argument, so it is read ahead into a local, with 1 for
        // a definition that names none. With a ratio of 2, Initialize receives 2 and the later
        // read stores 2 again; that later read matters when there are no world anchors.
        float32 ratio = 1.0f;
        peJsRead(def, "ratio", &ratio);
        d.Initialize(d.bodyA, d.bodyB, peJsVec(def, "groundAnchorA"), peJsVec(def, "groundAnchorB"),
                     peJsVec(def, "anchorA"), peJsVec(def, "anchorB"), ratio);
    }
    // These reads serve both forms of definition: they supply the members when no world anchors
    // were given and override the derived ones when they were.
    peJsRead(def, "groundAnchorA", &d.groundAnchorA);
    peJsRead(def, "groundAnchorB", &d.groundAnchorB);
    peJsRead(def, "localAnchorA", &d.localAnchorA);
    peJsRead(def, "localAnchorB", &d.localAnchorB);
    peJsRead(def, "lengthA", &d.lengthA);
    peJsRead(def, "lengthB", &d.lengthB);
    peJsRead(def, "ratio", &d.ratio);
    return Create(world, &d);
}

peJoint* CreateMouse(peWorld* world, const val& def)
{
    peMouseJointDef d;
    ReadBase(def, &d);
    // The target takes the place of anchors, which is why neither anchor reader is used.
    peJsRead(def, "target", &d.target);
    peJsRead(def, "maxForce", &d.maxForce);
    peJsRead(def, "frequencyHz", &d.frequencyHz);
    peJsRead(def, "dampingRatio", &d.dampingRatio);
    return Create(world, &d);
}

peJoint* CreateGear(peWorld* world, const val& def)
{
    peGearJointDef d;
    ReadBase(def, &d);
    // Both joints must already exist, because the gear refers to them by address. They are read
    // unconditionally, like the bodies, and only the ratio goes through peJsRead.
    d.joint1 = peJsFrom<peJoint>(def["joint1"].as<peJsAddress>());
    d.joint2 = peJsFrom<peJoint>(def["joint2"].as<peJsAddress>());
    peJsRead(def, "ratio", &d.ratio);
    return Create(world, &d);
}

// Reads an axis like the prismatic joint, but no limits and no reference angle; the spring is
// described by frequencyHz and dampingRatio.
peJoint* CreateWheel(peWorld* world, const val& def)
{
    peWheelJointDef d;
    ReadBase(def, &d);
    ReadAxisAnchors(def, &d);
    peJsRead(def, "enableMotor", &d.enableMotor);
    peJsRead(def, "maxMotorTorque", &d.maxMotorTorque);
    peJsRead(def, "motorSpeed", &d.motorSpeed);
    peJsRead(def, "frequencyHz", &d.frequencyHz);
    peJsRead(def, "dampingRatio", &d.dampingRatio);
    return Create(world, &d);
}

peJoint* CreateWeld(peWorld* world, const val& def)
{
    peWeldJointDef d;
    ReadBase(def, &d);
    ReadAnchors(def, &d);
    peJsRead(def, "referenceAngle", &d.referenceAngle);
    peJsRead(def, "frequencyHz", &d.frequencyHz);
    peJsRead(def, "dampingRatio", &d.dampingRatio);
    return Create(world, &d);
}

peJoint* CreateFriction(peWorld* world, const val& def)
{
    peFrictionJointDef d;
    ReadBase(def, &d);
    ReadAnchors(def, &d);
    peJsRead(def, "maxForce", &d.maxForce);
    peJsRead(def, "maxTorque", &d.maxTorque);
    return Create(world, &d);
}

// There is no Initialize step here, so a world "anchor" in the definition is not looked at.
// Anchors have to be given in local form.
peJoint* CreateRope(peWorld* world, const val& def)
{
    peRopeJointDef d;
    ReadBase(def, &d);
    peJsRead(def, "localAnchorA", &d.localAnchorA);
    peJsRead(def, "localAnchorB", &d.localAnchorB);
    peJsRead(def, "maxLength", &d.maxLength);
    return Create(world, &d);
}

} // namespace

peJoint* peJsCreateJoint(peWorld* world, val def)
{
    // Cleared before anything else, so that after a null result slot 0 holds the reason of this
    // call and not a leftover from an earlier one.
    peJsScratch()[0] = float(pe_jsRefusedNone);
    // Tested before the definition is touched, so a locked world is reported as such even if the
    // definition would be refused as well.
    if (world->IsLocked())
    {
        peJsScratch()[0] = float(pe_jsRefusedLocked);
        return nullptr;
    }
    // The number is cast without a range check; one that matches no kind lands in the default and
    // is refused as a bad definition.
    switch (peJointKind(def["kind"].as<int32>()))
    {
    case peJointKind::revolute: return CreateRevolute(world, def);
    case peJointKind::prismatic: return CreatePrismatic(world, def);
    case peJointKind::distance: return CreateDistance(world, def);
    case peJointKind::pulley: return CreatePulley(world, def);
    case peJointKind::mouse: return CreateMouse(world, def);
    case peJointKind::gear: return CreateGear(world, def);
    case peJointKind::wheel: return CreateWheel(world, def);
    case peJointKind::weld: return CreateWeld(world, def);
    case peJointKind::friction: return CreateFriction(world, def);
    case peJointKind::rope: return CreateRope(world, def);
    default:
        peJsScratch()[0] = float(pe_jsRefusedDefinition);
        return nullptr;
    }
}

// Binds the functions that work on existing joints. Creation is left out: peJsCreateJoint has
// external linkage and takes a world pointer, not an address.
void peJsBindJoints()
{
    using namespace emscripten;
    function("jointGet", &JointGet);
    function("jointSet", &JointSet);
    function("jointState", &JointState);
    function("jointBody", &JointBody);
}
