#ifndef TILES_H
#define TILES_H

#include "app/framework/Test.h"

/// The pyramid on a ground of 2000 box tiles: a broad-phase with many static proxies.
class Tiles : public Test
{
public:
    Tiles();

    void Step(Settings* settings) override;

    /// Fixtures made by the constructor.
    int32 GetFixtureCount() const { return m_fixtureCount; }

    static Test* Create() { return new Tiles; }

private:
    int32 m_fixtureCount;
    float32 m_createTime; ///< milliseconds the constructor took
};

#endif
