/*
 * Lists, member by member, the state that a snapshot copies out of or into a live world, and opens
 * the private parts of the world that the snapshot code needs. Each visit passes the object and a
 * member pointer to a visitor; the order of those calls is the byte order. For a joint the caller
 * makes two visits, VisitJointBase and then VisitJointOfKind, which uses the kind to pick the
 * right VisitJoint overload. A visit itself allocates nothing, follows no links and reports no
 * failure, so creating objects, linking them and stopping on bad bytes belong to the callers and
 * their visitors.
 */
#ifndef PE_SNAPSHOT_ACCESS_H
#define PE_SNAPSHOT_ACCESS_H

#include "engine/dynamics/snapshot/peSnapshot.h"

#include "engine/dynamics/contacts/peContact.h"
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
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

// The one friend of the world's classes that the snapshot writer and reader go through. Each
// object's saved state is listed once, as member pointers handed to a visitor: the writer's
// visitor encodes the member, the checking visitor validates the bytes without an object, the
// restoring visitor decodes into the member. So the three can never disagree on the layout.
//
// Every member that a later step reads is listed, solver scratch included where the next step
// might read it before recomputing it; pointers are saved as indices by the callers.
//
// Format version 3 (version 1 lacked the solver settings, version 2 the creation stamps,
// which the writer and reader handle beside the visits). A solver or feature that adds
// persistent state to the world, bodies, contacts or joints must list it here and raise
// pe_snapshotFormatVersion.
class peSnapshotAccess
{
public:
    // The world is const here while the visits take non-const pointers, because one list serves
    // both directions. Saving therefore has to cast const away, and its visitor must only read.
    static bool Save(const peWorld* world, std::vector<uint8>* bytes);
    // A restoring visit writes straight into live objects and cannot be undone, so the checking
    // pass has to reach the end of the bytes before the first restoring visit if a refused
    // snapshot is to leave the world unchanged. Both listener and message may be null, the
    // defaults of peRestoreSnapshot.
    static bool Restore(peWorld* world, const uint8* data, size_t size, peSnapshotListener* listener,
                        std::string* message, peSnapshotMatch match);

    /// The restoring pass (peSnapshotRestore.cpp).
    class Restorer;

    // Access is checked where a member pointer is named, which is here, so a visitor can use it
    // without being a friend itself. The pointer also carries the member's type, and V must accept
    // each type listed: a member of a new type has to be handled by all three visitors.
    template <typename V> static void VisitWorld(V& v, peWorld* w)
    {
        v(w, &peWorld::m_gravity);
        v(w, &peWorld::m_allowSleep);
        v(w, &peWorld::m_warmStarting);
        v(w, &peWorld::m_continuousPhysics);
        v(w, &peWorld::m_subStepping);
        v(w, &peWorld::m_stepComplete);
        // Left by the previous step for the next one to read; without it the first step after a
        // restore could differ from the one the saved world would have taken.
        v(w, &peWorld::m_inv_dt0);
    }

    /// The solver's choice and tuning, after the world's counts (format version 2).
    template <typename V> static void VisitSolver(V& v, peWorld* w)
    {
        // The settings go as one member, so a field added to them changes no line here: the
        // visitors must still learn of it and the format version must rise. The oldest version
        // read is 2, so each snapshot accepted has this part.
        v(w, &peWorld::m_solverSettings);
    }

    // Members are set directly and no setter runs, so restoring a type or a velocity does not wake
    // the body, reset its mass or touch its contacts. Fixtures and list links are not reached from
    // here.
    template <typename V> static void VisitBody(V& v, peBody* b)
    {
        v(b, &peBody::m_type);
        v(b, &peBody::m_flags);
        v(b, &peBody::m_islandIndex);
        // The transform and the sweep both hold world positions, which ShiftOrigin moves together.
        // Each is saved as it stands, since working one out from the other could round differently
        // and break the bit-for-bit promise.
        v(b, &peBody::m_xf);
        v(b, &peBody::m_sweep);
        v(b, &peBody::m_linearVelocity);
        v(b, &peBody::m_angularVelocity);
        // Force and torque applied since the last step are still waiting for the next one; left
        // out, they would be lost by a restore.
        v(b, &peBody::m_force);
        v(b, &peBody::m_torque);
        v(b, &peBody::m_mass);
        // Stored beside the mass instead of divided out on restore, so a mass of zero meets no
        // division here. The same holds for m_I and m_invI.
        v(b, &peBody::m_invMass);
        v(b, &peBody::m_I);
        v(b, &peBody::m_invI);
        v(b, &peBody::m_linearDamping);
        v(b, &peBody::m_angularDamping);
        v(b, &peBody::m_gravityScale);
        // A body that has been still for 0.3 seconds resumes at 0.3, not at zero, and so falls
        // asleep on the same step as in the saved world.
        v(b, &peBody::m_sleepTime);
    }

    // Neither the shape nor the broad-phase proxies are listed, so a caller relying on this visit
    // alone would lose them.
    template <typename V> static void VisitFixture(V& v, peFixture* f)
    {
        v(f, &peFixture::m_density);
        v(f, &peFixture::m_friction);
        v(f, &peFixture::m_restitution);
        v(f, &peFixture::m_filter);
        v(f, &peFixture::m_isSensor);
    }

    /// The contact's state after its fixtures and children; the manifold goes separately
    /// (only its points in use).
    template <typename V> static void VisitContact(V& v, peContact* c)
    {
        v(c, &peContact::m_flags);
        v(c, &peContact::m_toiCount);
        v(c, &peContact::m_toi);
        // These are the contact's own values, separate from those of its two fixtures, so a
        // contact whose values no longer follow from its fixtures comes back as it was.
        v(c, &peContact::m_friction);
        v(c, &peContact::m_restitution);
        v(c, &peContact::m_tangentSpeed);
    }

    // VisitJointOfKind does not call this. The caller must make both visits, in the same order
    // when writing, checking and restoring. The joint's kind and its bodies are not listed in
    // either place for an ordinary joint.
    template <typename V> static void VisitJointBase(V& v, peJoint* j)
    {
        v(j, &peJoint::m_islandFlag);
        v(j, &peJoint::m_collideConnected);
    }

    // Shared by the joint kinds that derive from peAnchoredJoint. A line added or moved here
    // shifts the layout of nine kinds at once; the mouse joint is the one that does not call it.
    template <typename V> static void VisitAnchors(V& v, peAnchoredJoint* j)
    {
        v(j, &peAnchoredJoint::m_localAnchorA);
        v(j, &peAnchoredJoint::m_localAnchorB);
        v(j, &peAnchoredJoint::m_cacheA);
        v(j, &peAnchoredJoint::m_cacheB);
    }

    template <typename V> static void VisitJoint(V& v, peRevoluteJoint* j)
    {
        VisitAnchors(v, j);
        v(j, &peRevoluteJoint::m_impulse);
        v(j, &peRevoluteJoint::m_motorImpulse);
        v(j, &peRevoluteJoint::m_enableMotor);
        v(j, &peRevoluteJoint::m_maxMotorTorque);
        v(j, &peRevoluteJoint::m_motorSpeed);
        v(j, &peRevoluteJoint::m_enableLimit);
        v(j, &peRevoluteJoint::m_referenceAngle);
        v(j, &peRevoluteJoint::m_lowerAngle);
        v(j, &peRevoluteJoint::m_upperAngle);
        v(j, &peRevoluteJoint::m_rA);
        v(j, &peRevoluteJoint::m_rB);
        v(j, &peRevoluteJoint::m_K);
        v(j, &peRevoluteJoint::m_motorMass);
        // Saved as the last step left it, not worked out again from the angles, so that it stays
        // in keeping with the impulses saved above.
        v(j, &peRevoluteJoint::m_limitState);
    }

    template <typename V> static void VisitJoint(V& v, pePrismaticJoint* j)
    {
        VisitAnchors(v, j);
        v(j, &pePrismaticJoint::m_localXAxisA);
        v(j, &pePrismaticJoint::m_localYAxisA);
        v(j, &pePrismaticJoint::m_referenceAngle);
        v(j, &pePrismaticJoint::m_impulse);
        v(j, &pePrismaticJoint::m_motorImpulse);
        v(j, &pePrismaticJoint::m_lowerTranslation);
        v(j, &pePrismaticJoint::m_upperTranslation);
        v(j, &pePrismaticJoint::m_maxMotorForce);
        v(j, &pePrismaticJoint::m_motorSpeed);
        // Swapping these two bools would still compile and keep the payload's length, yet existing
        // snapshots would come back with limit and motor exchanged. The revolute joint lists its
        // motor switch first, so the order of one kind is no guide to another.
        v(j, &pePrismaticJoint::m_enableLimit);
        v(j, &pePrismaticJoint::m_enableMotor);
        v(j, &pePrismaticJoint::m_limitState);
        v(j, &pePrismaticJoint::m_axis);
        v(j, &pePrismaticJoint::m_perp);
        v(j, &pePrismaticJoint::m_s1);
        v(j, &pePrismaticJoint::m_s2);
        v(j, &pePrismaticJoint::m_a1);
        v(j, &pePrismaticJoint::m_a2);
        v(j, &pePrismaticJoint::m_K);
        v(j, &pePrismaticJoint::m_motorMass);
    }

    template <typename V> static void VisitJoint(V& v, peDistanceJoint* j)
    {
        VisitAnchors(v, j);
        v(j, &peDistanceJoint::m_frequencyHz);
        v(j, &peDistanceJoint::m_dampingRatio);
        // The bias and gamma are stored next to the frequency and damping ratio, so a restore
        // needs no step length to obtain them.
        v(j, &peDistanceJoint::m_bias);
        v(j, &peDistanceJoint::m_gamma);
        v(j, &peDistanceJoint::m_impulse);
        v(j, &peDistanceJoint::m_length);
        v(j, &peDistanceJoint::m_u);
        v(j, &peDistanceJoint::m_rA);
        v(j, &peDistanceJoint::m_rB);
        v(j, &peDistanceJoint::m_mass);
    }

    template <typename V> static void VisitJoint(V& v, pePulleyJoint* j)
    {
        VisitAnchors(v, j);
        v(j, &pePulleyJoint::m_groundAnchorA);
        v(j, &pePulleyJoint::m_groundAnchorB);
        v(j, &pePulleyJoint::m_lengthA);
        v(j, &pePulleyJoint::m_lengthB);
        v(j, &pePulleyJoint::m_constant);
        v(j, &pePulleyJoint::m_ratio);
        v(j, &pePulleyJoint::m_impulse);
        v(j, &pePulleyJoint::m_uA);
        v(j, &pePulleyJoint::m_uB);
        v(j, &pePulleyJoint::m_rA);
        v(j, &pePulleyJoint::m_rB);
        v(j, &pePulleyJoint::m_mass);
    }

    // There is no VisitAnchors call: this joint lists an anchor and a cache for body B only, with
    // a target point in place of the anchor on A.
    template <typename V> static void VisitJoint(V& v, peMouseJoint* j)
    {
        v(j, &peMouseJoint::m_localAnchorB);
        v(j, &peMouseJoint::m_targetA);
        v(j, &peMouseJoint::m_frequencyHz);
        v(j, &peMouseJoint::m_dampingRatio);
        v(j, &peMouseJoint::m_beta);
        v(j, &peMouseJoint::m_impulse);
        v(j, &peMouseJoint::m_maxForce);
        v(j, &peMouseJoint::m_gamma);
        v(j, &peMouseJoint::m_cacheB);
        v(j, &peMouseJoint::m_rB);
        v(j, &peMouseJoint::m_mass);
        v(j, &peMouseJoint::m_C);
    }

    /// The gear's joints and bodies C and D are saved as indices by the caller.
    template <typename V> static void VisitJoint(V& v, peGearJoint* j)
    {
        VisitAnchors(v, j);
        // Nothing here compares these two types with the joints that the caller's indices name;
        // the pairing has to be checked by the caller or its visitor.
        v(j, &peGearJoint::m_typeA);
        v(j, &peGearJoint::m_typeB);
        v(j, &peGearJoint::m_localAnchorC);
        v(j, &peGearJoint::m_localAnchorD);
        v(j, &peGearJoint::m_localAxisC);
        v(j, &peGearJoint::m_localAxisD);
        v(j, &peGearJoint::m_referenceAngleA);
        v(j, &peGearJoint::m_referenceAngleB);
        // Set without reading the two coupled joints, so this value does not depend on whether
        // they have been restored yet.
        v(j, &peGearJoint::m_constant);
        v(j, &peGearJoint::m_ratio);
        v(j, &peGearJoint::m_impulse);
        v(j, &peGearJoint::m_cacheC);
        v(j, &peGearJoint::m_cacheD);
        v(j, &peGearJoint::m_JvAC);
        v(j, &peGearJoint::m_JvBD);
        v(j, &peGearJoint::m_JwA);
        v(j, &peGearJoint::m_JwB);
        v(j, &peGearJoint::m_JwC);
        v(j, &peGearJoint::m_JwD);
        v(j, &peGearJoint::m_mass);
        v(j, &peGearJoint::m_solvable);
    }

    template <typename V> static void VisitJoint(V& v, peWheelJoint* j)
    {
        VisitAnchors(v, j);
        v(j, &peWheelJoint::m_frequencyHz);
        v(j, &peWheelJoint::m_dampingRatio);
        // The local axis and the unit axes are saved side by side, so no normalising is done on
        // restore and no rounding can creep in.
        v(j, &peWheelJoint::m_localXAxisA);
        v(j, &peWheelJoint::m_unitXAxisA);
        v(j, &peWheelJoint::m_unitYAxisA);
        v(j, &peWheelJoint::m_impulse);
        v(j, &peWheelJoint::m_motorImpulse);
        v(j, &peWheelJoint::m_springImpulse);
        v(j, &peWheelJoint::m_maxMotorTorque);
        v(j, &peWheelJoint::m_motorSpeed);
        v(j, &peWheelJoint::m_enableMotor);
        v(j, &peWheelJoint::m_ax);
        v(j, &peWheelJoint::m_ay);
        v(j, &peWheelJoint::m_sAx);
        v(j, &peWheelJoint::m_sBx);
        v(j, &peWheelJoint::m_sAy);
        v(j, &peWheelJoint::m_sBy);
        v(j, &peWheelJoint::m_mass);
        v(j, &peWheelJoint::m_motorMass);
        v(j, &peWheelJoint::m_springMass);
        v(j, &peWheelJoint::m_bias);
        v(j, &peWheelJoint::m_gamma);
    }

    template <typename V> static void VisitJoint(V& v, peWeldJoint* j)
    {
        VisitAnchors(v, j);
        v(j, &peWeldJoint::m_frequencyHz);
        v(j, &peWeldJoint::m_dampingRatio);
        v(j, &peWeldJoint::m_bias);
        v(j, &peWeldJoint::m_referenceAngle);
        v(j, &peWeldJoint::m_gamma);
        v(j, &peWeldJoint::m_impulse);
        v(j, &peWeldJoint::m_rA);
        v(j, &peWeldJoint::m_rB);
        v(j, &peWeldJoint::m_mass);
    }

    template <typename V> static void VisitJoint(V& v, peFrictionJoint* j)
    {
        VisitAnchors(v, j);
        v(j, &peFrictionJoint::m_linearImpulse);
        v(j, &peFrictionJoint::m_angularImpulse);
        v(j, &peFrictionJoint::m_maxForce);
        v(j, &peFrictionJoint::m_maxTorque);
        v(j, &peFrictionJoint::m_rA);
        v(j, &peFrictionJoint::m_rB);
        v(j, &peFrictionJoint::m_linearMass);
        v(j, &peFrictionJoint::m_angularMass);
    }

    template <typename V> static void VisitJoint(V& v, peRopeJoint* j)
    {
        VisitAnchors(v, j);
        v(j, &peRopeJoint::m_maxLength);
        v(j, &peRopeJoint::m_length);
        v(j, &peRopeJoint::m_impulse);
        v(j, &peRopeJoint::m_u);
        v(j, &peRopeJoint::m_rA);
        v(j, &peRopeJoint::m_rB);
        v(j, &peRopeJoint::m_mass);
        v(j, &peRopeJoint::m_state);
    }

    /// Calls VisitJoint with joint as its concrete kind (kind given, since a checking visit has
    /// no joint); false for a kind outside the ten.
    template <typename V> static bool VisitJointOfKind(V& v, peJointKind kind, peJoint* joint)
    {
        // The kind is not compared with the object: with a joint given, it must be the joint's
        // real kind, or the cast below is undefined behaviour.
        switch (kind)
        {
        case peJointKind::revolute:
            // Casting a null joint gives a null pointer of the concrete type, which is enough to
            // choose the overload. A checking visitor must therefore use only the member's type
            // and never read through the object.
            VisitJoint(v, static_cast<peRevoluteJoint*>(joint));
            return true;
        case peJointKind::prismatic:
            VisitJoint(v, static_cast<pePrismaticJoint*>(joint));
            return true;
        case peJointKind::distance:
            VisitJoint(v, static_cast<peDistanceJoint*>(joint));
            return true;
        case peJointKind::pulley:
            VisitJoint(v, static_cast<pePulleyJoint*>(joint));
            return true;
        case peJointKind::mouse:
            VisitJoint(v, static_cast<peMouseJoint*>(joint));
            return true;
        case peJointKind::gear:
            VisitJoint(v, static_cast<peGearJoint*>(joint));
            return true;
        case peJointKind::wheel:
            VisitJoint(v, static_cast<peWheelJoint*>(joint));
            return true;
        case peJointKind::weld:
            VisitJoint(v, static_cast<peWeldJoint*>(joint));
            return true;
        case peJointKind::friction:
            VisitJoint(v, static_cast<peFrictionJoint*>(joint));
            return true;
        case peJointKind::rope:
            VisitJoint(v, static_cast<peRopeJoint*>(joint));
            return true;
        // The visitor has not been called, so no bytes were written or consumed and the caller
        // must stop here. A joint kind added to the engine without a case above also ends up here,
        // on saving as well as on restoring.
        default:
            return false;
        }
    }

    // Private state reached by the writer and the reader beyond the visits.
    static int32& WorldFlags(peWorld* w) { return w->m_flags; }
    // A reference to the live manager, through which the broad-phase is reached as well; changes
    // made through it take effect in the world at once.
    static peContactManager& Contacts(peWorld* w) { return w->m_contactManager; }
    // An allocator of this sort can hand a freed block straight out again, so the order of making
    // and freeing objects matters to the promise that a remade object never takes the address of
    // one destroyed by the same restore.
    static peBlockAllocator& Allocator(peWorld* w) { return w->m_blockAllocator; }
};

#endif
