// The broad-phase's dynamic tree on its own, for JavaScript (as the "Dynamic Tree" scene uses
// it). Proxies carry no user data here: the package keeps each proxy's value by its id.

#include "bindings/js/src/peJsObjects.h"
#include "bindings/js/src/peJsWorld.h"

#include "engine/collision/peDynamicTree.h"

#include <emscripten/bind.h>

using emscripten::val;

namespace
{

// The corners go in exactly as given, neither ordered nor checked, so the caller keeps lower ≤
// upper on both axes.
peAABB Box(float32 lowerX, float32 lowerY, float32 upperX, float32 upperY)
{
    peAABB box;
    box.lowerBound.Set(lowerX, lowerY);
    box.upperBound.Set(upperX, upperY);
    return box;
}

// Each instance owns a tree of its own, so a proxy id has meaning only for the instance that
// returned it.
class peJsTree
{
public:
    int32 CreateProxy(float32 lowerX, float32 lowerY, float32 upperX, float32 upperY)
    {
        return m_tree.CreateProxy(Box(lowerX, lowerY, upperX, upperY), nullptr);
    }

    void DestroyProxy(int32 proxyId) { m_tree.DestroyProxy(proxyId); }

    // Returns the tree's own answer, the same one peBroadPhase::MoveProxy uses to decide whether
    // the proxy must be queried for pairs again.
    bool MoveProxy(int32 proxyId, float32 lowerX, float32 lowerY, float32 upperX, float32 upperY,
                   float32 dx, float32 dy)
    {
        return m_tree.MoveProxy(proxyId, Box(lowerX, lowerY, upperX, upperY), peVec2(dx, dy));
    }

    // Leaves the tree's stored box in scratch floats 0 to 3. This is the fat box the pair search
    // works with, so it can be larger than the box last passed in. The next call that writes the
    // scratch floats overwrites it.
    void ProxyBox(int32 proxyId) const
    {
        const peAABB& box = m_tree.GetProxyBox(proxyId);
        float* out = peJsScratch();
        out[0] = box.lowerBound.x;
        out[1] = box.lowerBound.y;
        out[2] = box.upperBound.x;
        out[3] = box.upperBound.y;
    }

    // The tree's callbacks, forwarded to a JavaScript object's report methods.
    struct Reporter
    {
        // A reference is enough: a Reporter is a local of Query or RayCast and lives no longer
        // than their target parameter.
        val& target;
        // The answer goes straight back to the tree's walk, where false ends the query.
        bool QueryCallback(int32 proxyId) { return target.call<bool>("queryReport", proxyId); }
        float32 RayCastProxy(const peRayCastInput& input, int32 proxyId)
        {
            // rayReport gets only the proxy id as an argument, so the ray travels in floats 0 to
            // 4. They are rewritten before each report, and JavaScript must read them before
            // making another call that fills the scratch floats.
            float* out = peJsScratch();
            out[0] = input.p1.x;
            out[1] = input.p1.y;
            out[2] = input.p2.x;
            out[3] = input.p2.y;
            out[4] = input.maxFraction;
            return target.call<float>("rayReport", proxyId);
        }
    };

    void Query(float32 lowerX, float32 lowerY, float32 upperX, float32 upperY, val target) const
    {
        Reporter reporter{target};
        m_tree.Query(&reporter, Box(lowerX, lowerY, upperX, upperY));
    }

    // maxFraction scales the way from the first point to the second: from (0, 0) to (10, 0) with
    // 0.5, the ray ends at x = 5.
    void RayCast(float32 x1, float32 y1, float32 x2, float32 y2, float32 maxFraction,
                 val target) const
    {
        Reporter reporter{target};
        peRayCastInput input;
        input.p1.Set(x1, y1);
        input.p2.Set(x2, y2);
        input.maxFraction = maxFraction;
        m_tree.RayCast(&reporter, input);
    }

    int32 Height() const { return m_tree.GetHeight(); }
    int32 MaxBalance() const { return m_tree.GetMaxBalance(); }
    float32 AreaRatio() const { return m_tree.GetAreaRatio(); }
    int32 NodeCount() const { return m_tree.GetNodeCount(); }
    bool Validate() const { return m_tree.Validate(); }
    void Rebuild() { m_tree.RebuildBottomUp(); }

private:
    peDynamicTree m_tree;
};

} // namespace

// The quoted names are what JavaScript calls, so they must change together with the package. A
// tree built through this constructor lives in the module's memory until JavaScript calls delete()
// on it.
void peJsBindTree()
{
    using namespace emscripten;
    class_<peJsTree>("DynamicTree")
        .constructor<>()
        .function("createProxy", &peJsTree::CreateProxy)
        .function("destroyProxy", &peJsTree::DestroyProxy)
        .function("moveProxy", &peJsTree::MoveProxy)
        .function("proxyBox", &peJsTree::ProxyBox)
        .function("query", &peJsTree::Query)
        .function("rayCast", &peJsTree::RayCast)
        .function("height", &peJsTree::Height)
        .function("maxBalance", &peJsTree::MaxBalance)
        .function("areaRatio", &peJsTree::AreaRatio)
        .function("nodeCount", &peJsTree::NodeCount)
        .function("validate", &peJsTree::Validate)
        .function("rebuild", &peJsTree::Rebuild);
}
