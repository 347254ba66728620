#ifndef PE_COLLIDE_EDGE_H
#define PE_COLLIDE_EDGE_H

#include "engine/collision/peManifold.h"

class peCircleShape;
class peEdgeShape;
class pePolygonShape;

/// The manifold of edge A and circle B. The edge's neighbour vertices decide
/// which segment owns a contact near a joint, so a circle across the joint of a
/// smooth run gets exactly one contact.
void peCollideEdgeAndCircle(peManifold* manifold, const peEdgeShape* edgeA, const peTransform& xfA,
                            const peCircleShape* circleB, const peTransform& xfB);

/// The manifold of edge A and polygon B, with normals restricted to the range the
/// edge's neighbours allow.
void peCollideEdgeAndPolygon(peManifold* manifold, const peEdgeShape* edgeA, const peTransform& xfA,
                             const pePolygonShape* polygonB, const peTransform& xfB);

/// A candidate separating axis of the edge–polygon collider.
struct peCandidateAxis
{
    enum Type : int32
    {
        e_unknown = 0, ///< no axis found
        e_edgeA = 1,   ///< the edge's normal
        e_faceB = 2    ///< a face normal of the polygon
    };

    Type type;          ///< which shape the axis belongs to
    int32 index;        ///< 0 front or 1 back for the edge; the face index for the polygon
    float32 separation; ///< along the axis (metres)
};

/// The reference face the incident edge is clipped against, in the edge's frame.
struct peClipFace
{
    int32 i1, i2;          ///< feature indices of the face's ends
    peVec2 point1, point2; ///< the face's ends
    peVec2 normal;         ///< the face normal
    peVec2 sideNormal1;    ///< outward side plane at point1
    float32 sideOffset1;
    peVec2 sideNormal2; ///< outward side plane at point2
    float32 sideOffset2;
};

/// Collides one edge (shape A) with a polygon (shape B) in the edge's frame.
/// Built on the stack for each call.
class peEPCollider
{
public:
    /// Fills the manifold; same arguments as peCollideEdgeAndPolygon.
    void Collide(peManifold* manifold, const peEdgeShape* edgeA, const peTransform& xfA,
                 const pePolygonShape* polygonB, const peTransform& xfB);

    /// The edge's and its neighbours' normals, the side of the edge the polygon's centroid
    /// is on, the collision normal and the range of polygon face normals the neighbours
    /// allow (a face outside it belongs to a neighbour's contact).
    void FindNormalRange(const peEdgeShape* edgeA);

    /// Polygon B's vertices and normals in the edge's frame.
    void TransformPolygon(const pePolygonShape* polygonB);

    /// The axis the manifold is built on: the edge's unless the polygon's separates
    /// clearly more.
    peCandidateAxis ChoosePrimaryAxis(const peCandidateAxis& edgeAxis,
                                      const peCandidateAxis& polygonAxis) const;

    /// The manifold's kind, the incident edge and the reference face for the axis.
    void FindReferenceFace(const peCandidateAxis& primaryAxis, peManifold* manifold,
                           peClipVertex incidentEdge[2], peClipFace* face) const;

    /// Clips the incident edge to the reference face's side planes and keeps the points
    /// within the radius as the manifold's.
    void ClipToReferenceFace(const peCandidateAxis& primaryAxis, const pePolygonShape* polygonB,
                             const peClipVertex incidentEdge[2], const peClipFace& face,
                             peManifold* manifold) const;

    /// The edge normal on the polygon's side and the least polygon depth along it.
    peCandidateAxis ComputeEdgeSeparation() const;

    /// The polygon face that separates the most among the faces whose normals lie
    /// within the neighbours' range; type e_unknown when none does.
    peCandidateAxis ComputePolygonSeparation() const;

    peVec2 m_vertices[pe_polygonVertexLimit]; ///< polygon B in A's frame
    peVec2 m_normals[pe_polygonVertexLimit];  ///< polygon B's normals in A's frame
    int32 m_count;                            ///< polygon B's vertex count

    peTransform m_xf;                       ///< B's frame relative to A's
    peVec2 m_centroidB;                     ///< B's centroid in A's frame
    peVec2 m_p0, m_p1, m_p2, m_p3;          ///< the edge's m_vertex0 to m_vertex3
    peVec2 m_normal0, m_normal1, m_normal2; ///< normals of the previous, this and the next edge
    peVec2 m_normal;                        ///< collision normal on the polygon's side
    peVec2 m_lowerLimit, m_upperLimit;      ///< range of acceptable polygon face normals
    float32 m_radius;                       ///< 2 × pe_polygonSkin (metres)
    bool m_front;                           ///< the polygon lies on the normal1 side
};

#endif
