/*
 * Creates and destroys joints in block-allocator memory and implements what the joint kinds have
 * in common. Create validates a definition and picks the concrete class from its kind tag; Destroy
 * uses the joint's copy of that tag to find the block size, after telling gears to let go of the
 * joint. Other helpers wake the bodies, copy body data for the solver and test island membership.
 * The dump helpers print C++ statements that fill a definition named jd, with the header line
 * first and the creation line last.
 */
#include "engine/dynamics/joints/peJoint.h"

#include "engine/common/peBlockAllocator.h"
#include "engine/dynamics/joints/peDistanceJoint.h"
#include "engine/dynamics/joints/peFrictionJoint.h"
#include "engine/dynamics/joints/peGearJoint.h"
#include "engine/dynamics/joints/peMouseJoint.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"
#include "engine/dynamics/joints/pePulleyJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/joints/peRopeJoint.h"
#include "engine/dynamics/joints/peWeldJoint.h"
#include "engine/dynamics/joints/peWheelJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peIsland.h"
#include "engine/dynamics/peWorld.h"

#include <new>

namespace
{

// The downcast is unchecked, so the definition's kind tag must match its real class. The block is
// sized for the concrete class and has to be freed with that same size.
template <typename Joint, typename Definition>
peJoint* peConstructJoint(const peJointDef* def, peBlockAllocator* allocator)
{
    void* memory = allocator->Allocate(static_cast<int32>(sizeof(Joint)));
    return new (memory) Joint(static_cast<const Definition*>(def));
}

// Block size of each kind's concrete class; 0 for a kind outside the table.
int32 peJointSize(peJointKind kind)
{
    // Each case has to name the class that Create builds for the kind, because Destroy hands this
    // size to Free. A new kind needs an entry in both switches.
    switch (kind)
    {
    case peJointKind::revolute:
        return sizeof(peRevoluteJoint);
    case peJointKind::prismatic:
        return sizeof(pePrismaticJoint);
    case peJointKind::distance:
        return sizeof(peDistanceJoint);
    case peJointKind::pulley:
        return sizeof(pePulleyJoint);
    case peJointKind::mouse:
        return sizeof(peMouseJoint);
    case peJointKind::gear:
        return sizeof(peGearJoint);
    case peJointKind::wheel:
        return sizeof(peWheelJoint);
    case peJointKind::weld:
        return sizeof(peWeldJoint);
    case peJointKind::friction:
        return sizeof(peFrictionJoint);
    case peJointKind::rope:
        return sizeof(peRopeJoint);
    default:
        return 0;
    }
}

} // namespace

// Keeps no pointer to the definition. Derived constructors rely on the bodies being set here: the
// mouse joint, for one, maps its target through m_bodyB.
peJoint::peJoint(const peJointDef* def)
{
    m_type = def->type;
    m_prev = nullptr;
    m_next = nullptr;
    m_bodyA = def->bodyA;
    m_bodyB = def->bodyB;
    m_index = 0;
    m_collideConnected = def->collideConnected;
    m_islandFlag = false;
    m_userData = def->userData;
    m_stamp = 0;

    // The links start detached; until the world fills them in, the joint is in neither body's
    // list.
    m_edgeA.joint = nullptr;
    m_edgeA.other = nullptr;
    m_edgeA.prev = nullptr;
    m_edgeA.next = nullptr;

    m_edgeB.joint = nullptr;
    m_edgeB.other = nullptr;
    m_edgeB.prev = nullptr;
    m_edgeB.next = nullptr;
}

// The checks come before any allocation, so a null result leaves nothing to free. The joint is
// returned unlinked, and entering it in the world and body lists is left to the caller.
peJoint* peJoint::Create(const peJointDef* def, peBlockAllocator* allocator)
{
    // Every world-side step after creation (linking, refiltering) goes through the
    // bodies, so a definition without them cannot be built.
    if (def->bodyA == nullptr || def->bodyB == nullptr)
    {
        return nullptr;
    }
    // Both links of a joint to one body would sit in that body's joint list, and
    // destroying the body would then destroy the joint twice. (A gear's own bodies
    // come from its joints and are checked with them.)
    if (def->type != peJointKind::gear && def->bodyA == def->bodyB)
    {
        return nullptr;
    }

    switch (def->type)
    {
    case peJointKind::revolute:
        return peConstructJoint<peRevoluteJoint, peRevoluteJointDef>(def, allocator);
    case peJointKind::prismatic:
        return peConstructJoint<pePrismaticJoint, pePrismaticJointDef>(def, allocator);
    case peJointKind::distance:
        return peConstructJoint<peDistanceJoint, peDistanceJointDef>(def, allocator);
    case peJointKind::pulley:
        return peConstructJoint<pePulleyJoint, pePulleyJointDef>(def, allocator);
    case peJointKind::mouse:
        return peConstructJoint<peMouseJoint, peMouseJointDef>(def, allocator);
    case peJointKind::gear:
        // The gear constructor reads its two joints; they must exist and be of a kind
        // it can couple.
        if (!peGearJoint::IsBuildable(static_cast<const peGearJointDef*>(def)))
        {
            return nullptr;
        }
        return peConstructJoint<peGearJoint, peGearJointDef>(def, allocator);
    case peJointKind::wheel:
        return peConstructJoint<peWheelJoint, peWheelJointDef>(def, allocator);
    case peJointKind::weld:
        return peConstructJoint<peWeldJoint, peWeldJointDef>(def, allocator);
    case peJointKind::friction:
        return peConstructJoint<peFrictionJoint, peFrictionJointDef>(def, allocator);
    case peJointKind::rope:
        return peConstructJoint<peRopeJoint, peRopeJointDef>(def, allocator);
    // A plain peJointDef with two different bodies ends up here, as its kind is still unknown.
    default:
        return nullptr;
    }
}

void peJoint::Destroy(peJoint* joint, peBlockAllocator* allocator)
{
    // A gear that couples this joint would otherwise keep a dangling pointer and go on
    // solving bodies that may no longer be in its island.
    if (joint->m_type == peJointKind::revolute || joint->m_type == peJointKind::prismatic)
    {
        // Body A must still be alive here, since the world's list is reached through it. The walk
        // goes on after a match because more than one gear may couple the same joint.
        for (peJoint* other = joint->m_bodyA->GetWorld()->GetJointList(); other != nullptr;
             other = other->m_next)
        {
            if (other != joint && other->m_type == peJointKind::gear)
            {
                static_cast<peGearJoint*>(other)->ForgetJoint(joint);
            }
        }
    }

    // The size depends on m_type, so it is looked up before the destructor ends the object's life.
    int32 size = peJointSize(joint->m_type);
    // Placement new built the joint, so its destructor is called by hand; being virtual, it runs
    // the concrete class's destructor too.
    joint->~peJoint();
    if (size > 0)
    {
        allocator->Free(joint, size);
    }
}

bool peJoint::IsActive() const
{
    return m_bodyA->IsActive() && m_bodyB->IsActive();
}

void peJoint::WakeBodies()
{
    m_bodyA->SetAwake(true);
    m_bodyB->SetAwake(true);
}

bool peJoint::IsInIsland(const peBody* body, const peSolverData& data)
{
    if (data.bodies == nullptr)
    {
        return true;
    }
    int32 index = body->m_islandIndex;
    // An index in range is not proof enough, as it may come from another island's numbering. With
    // index 3 and five bodies, slot 3 must hold this very body; with two bodies, the range test
    // fails before the array is read.
    return 0 <= index && index < data.bodyCount && data.bodies[index] == body;
}

peJointBodyCache peJoint::CacheBody(const peBody* body)
{
    return peIsland::CacheBody(body);
}

void peJoint::Dump()
{
    // The text is itself a C++ comment, so it can stand among the printed statements.
    peLog("// Dump is not supported for this joint type.\n");
}

void peJoint::DumpHeader(const char* definitionName) const
{
    peLog("  %s jd;\n", definitionName);
    // The printed code finds bodies by m_islandIndex, the field the solver also uses as an array
    // slot, so the bodies must hold their dump numbers when this runs.
    peLog("  jd.bodyA = bodies[%d];\n", m_bodyA->m_islandIndex);
    peLog("  jd.bodyB = bodies[%d];\n", m_bodyB->m_islandIndex);
    peLog("  jd.collideConnected = bool(%d);\n", m_collideConnected ? 1 : 0);
}

void peJoint::DumpFooter() const
{
    peLog("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}

void peJoint::DumpVec2(const char* field, const peVec2& value)
{
    // The f after %.15le is a literal character that makes the output a float constant: 0.5 prints
    // as 5.000000000000000e-01f. Sixteen significant digits are more than a single-precision value
    // needs to read back exactly.
    peLog("  jd.%s.Set(%.15lef, %.15lef);\n", field, static_cast<float64>(value.x),
          static_cast<float64>(value.y));
}

void peJoint::DumpFloat(const char* field, float32 value)
{
    peLog("  jd.%s = %.15lef;\n", field, static_cast<float64>(value));
}

void peJoint::DumpBool(const char* field, bool value)
{
    peLog("  jd.%s = bool(%d);\n", field, value ? 1 : 0);
}
