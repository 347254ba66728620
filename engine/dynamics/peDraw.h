#ifndef PE_DRAW_H
#define PE_DRAW_H

#include "engine/common/peMath.h"

/// A colour with red, green and blue in 0..1.
struct peColor
{
    peColor() : r(0.0f), g(0.0f), b(0.0f) {}
    peColor(float32 red, float32 green, float32 blue) : r(red), g(green), b(blue) {}

    void Set(float32 red, float32 green, float32 blue)
    {
        r = red;
        g = green;
        b = blue;
    }

    float32 r, g, b;
};

/// The drawing interface peWorld::DrawDebugData draws through. The flags choose
/// what the world draws; all coordinates are world coordinates in metres.
class peDraw
{
public:
    /// What the world draws.
    enum
    {
        e_shapeBit = 0x0001,       ///< every fixture's shape, coloured by body state
        e_jointBit = 0x0002,       ///< every joint
        e_aabbBit = 0x0004,        ///< the fat box of every proxy of every active body
        e_pairBit = 0x0008,        ///< nothing
        e_centerOfMassBit = 0x0010 ///< a frame at every body's centre of mass
    };

    peDraw() : m_drawFlags(0) {}
    virtual ~peDraw() {}

    /// Replaces the flags.
    void SetFlags(uint32 flags) { m_drawFlags = flags; }
    uint32 GetFlags() const { return m_drawFlags; }
    /// Sets the given bits.
    void AppendFlags(uint32 flags) { m_drawFlags |= flags; }
    /// Clears the given bits.
    void ClearFlags(uint32 flags) { m_drawFlags &= ~flags; }

    /// A closed outline through count vertices.
    virtual void DrawPolygon(const peVec2* vertices, int32 count, const peColor& color) = 0;

    /// A filled polygon of count vertices.
    virtual void DrawSolidPolygon(const peVec2* vertices, int32 count, const peColor& color) = 0;

    /// A circle outline of radius metres.
    virtual void DrawCircle(const peVec2& center, float32 radius, const peColor& color) = 0;

    /// A filled circle with a radius line along the unit axis.
    virtual void DrawSolidCircle(const peVec2& center, float32 radius, const peVec2& axis,
                                 const peColor& color) = 0;

    /// A line segment from p1 to p2.
    virtual void DrawSegment(const peVec2& p1, const peVec2& p2, const peColor& color) = 0;

    /// A small frame showing a position and orientation.
    virtual void DrawTransform(const peTransform& xf) = 0;

protected:
    uint32 m_drawFlags;
};

#endif
