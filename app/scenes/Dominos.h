#ifndef DOMINOS_H
#define DOMINOS_H

#include "app/framework/Test.h"

/// A row of dominoes on a shelf, a pendulum, a ramp, a lever with a stick and a bucket of
/// balls: one falling part sets off the next.
class Dominos : public Test
{
public:
    enum
    {
        e_dominoCount = 10
    };

    Dominos();

    /// Domino i, counted from the left.
    peBody* GetDomino(int32 i) const { return m_dominoes[i]; }
    peBody* GetLever() const { return m_lever; }
    peBody* GetPendulumWeight() const { return m_weight; }
    peBody* GetBucket() const { return m_bucket; }

    static Test* Create() { return new Dominos; }

private:
    // Kept for inspection only; the scene never changes them.
    peBody* m_dominoes[e_dominoCount];
    peBody* m_lever;
    peBody* m_weight;
    peBody* m_bucket;
};

#endif
