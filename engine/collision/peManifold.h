#ifndef PE_MANIFOLD_H
#define PE_MANIFOLD_H

#include "engine/common/peMath.h"

/// Which features of the two shapes produced a contact point.
struct peContactFeature
{
    /// What a feature index refers to.
    enum Type : uint8
    {
        e_vertex = 0,
        e_face = 1
    };

    uint8 indexA; ///< feature index on shape A
    uint8 indexB; ///< feature index on shape B
    uint8 typeA;  ///< peContactFeature::Type of the feature on A
    uint8 typeB;  ///< peContactFeature::Type of the feature on B
};

/// A contact feature read as one 32-bit key; two ids name the same feature
/// exactly when their keys are equal. Points from circles carry key 0.
union peFeatureId
{
    peContactFeature cf;
    uint32 key;
};

/// The id of a point made by feature indexA (of typeA) on A and indexB (of typeB) on B.
inline peFeatureId peMakeFeatureId(int32 indexA, int32 indexB, uint8 typeA, uint8 typeB)
{
    peFeatureId id;
    id.cf.indexA = static_cast<uint8>(indexA);
    id.cf.indexB = static_cast<uint8>(indexB);
    id.cf.typeA = typeA;
    id.cf.typeB = typeB;
    return id;
}

/// The same features with the roles of the two shapes exchanged, for a routine
/// that worked with B as its reference shape.
inline peFeatureId peSwapFeatures(const peFeatureId& id)
{
    return peMakeFeatureId(id.cf.indexB, id.cf.indexA, id.cf.typeB, id.cf.typeA);
}

/// One contact point of a manifold.
struct peManifoldEntry
{
    peVec2 localPoint;      ///< meaning depends on the manifold kind (see peManifold)
    float32 normalImpulse;  ///< the solver's normal impulse, kept for warm starting (N·s)
    float32 tangentImpulse; ///< the solver's friction impulse, kept for warm starting (N·s)
    peFeatureId id;         ///< matches points from one step to the next
};

/// How the fields of a manifold are to be read.
enum peManifoldKind : int32
{
    pe_manifoldCircles = 0, ///< local point: centre of circle A; points: centre of circle B
    pe_manifoldFaceA = 1,   ///< reference face on A; points on B in B's frame
    pe_manifoldFaceB = 2    ///< reference face on B; points on A in A's frame
};

/// The touching region of two shapes in their local frames, so that it stays
/// meaningful while the bodies move a little.
/// - circles: localPoint is circle A's centre (A's frame), localNormal is unused,
///   points[0].localPoint is circle B's centre (B's frame).
/// - face of A: localPoint is the reference face midpoint and localNormal its normal
///   (A's frame); points hold the clip points on B (B's frame).
/// - face of B: the same with A and B exchanged.
/// A point count of 0 means not touching; the other fields are then meaningless.
struct peManifold
{
    static constexpr peManifoldKind e_circles = pe_manifoldCircles;
    static constexpr peManifoldKind e_faceA = pe_manifoldFaceA;
    static constexpr peManifoldKind e_faceB = pe_manifoldFaceB;

    peManifoldEntry points[pe_manifoldPointCount]; ///< the contact points
    peVec2 localNormal;                            ///< reference face normal; unused for circles
    peVec2 localPoint;                             ///< see the kinds above
    peManifoldKind kind;                           ///< how to read the fields
    int32 pointCount;                              ///< 0, 1 or 2
};

/// A manifold in world coordinates.
struct peWorldManifold
{
    /// Fills normal and points from a manifold at the given transforms and skin
    /// radii (metres); does nothing when the manifold has no points.
    void Initialize(const peManifold* manifold, const peTransform& xfA, float32 radiusA,
                    const peTransform& xfB, float32 radiusB);

    peVec2 normal;                        ///< unit world normal from shape A to shape B
    peVec2 points[pe_manifoldPointCount]; ///< world contact points, midway between the surfaces
};

/// How a contact point changed between two manifolds.
enum pePointState : int32
{
    pe_noneState = 0,    ///< no point at this index
    pe_addState = 1,     ///< new in the second manifold
    pe_persistState = 2, ///< present in both
    pe_removeState = 3   ///< present only in the first
};

/// Compares two manifolds by feature id: state1 for the points of manifold1
/// (persist or remove), state2 for the points of manifold2 (persist or add).
void peGetPointStates(pePointState state1[pe_manifoldPointCount],
                      pePointState state2[pe_manifoldPointCount], const peManifold* manifold1,
                      const peManifold* manifold2);

/// A point of a segment being clipped, with the features that made it.
struct peClipVertex
{
    peVec2 v;       ///< the point (world or reference frame, as the caller uses it)
    peFeatureId id; ///< its features
};

/// Keeps the part of the segment in[0]–in[1] where normal·p − offset ≤ 0. A point
/// made at the crossing gets the id (vertexIndexA, in[0]'s indexB, vertex, face).
/// Returns the number of points written to out (0, 1 or 2).
int32 peClipSegmentToLine(peClipVertex out[pe_manifoldPointCount],
                          const peClipVertex in[pe_manifoldPointCount], const peVec2& normal,
                          float32 offset, int32 vertexIndexA);

#endif
