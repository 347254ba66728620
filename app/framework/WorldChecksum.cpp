/*
 * Folds six floats per body into one running 64-bit hash through HashBits, so both the body order
 * and the field order affect the result.
 */
#include "app/framework/WorldChecksum.h"

#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peWorld.h"

#include <cstring>

namespace
{
uint64_t HashBits(uint64_t hash, float32 value)
{
    uint32 bits;
    // Copying the bytes reads the bit pattern without breaking aliasing rules. 0.0 and −0.0
    // compare equal but hash differently.
    memcpy(&bits, &value, sizeof(bits));
    // The four bytes of the bit pattern, low byte first.
    for (int32 i = 0; i < 4; ++i)
    {
        hash ^= (bits >> (8 * i)) & 0xFFu;
        hash *= 1099511628211ull;
    }
    return hash;
}
} // namespace

uint64_t WorldChecksum(const peWorld* world)
{
    // A world without bodies returns this starting value unchanged.
    uint64_t hash = 14695981039346656037ull;
    for (const peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        peVec2 position = body->GetPosition();
        peVec2 velocity = body->GetLinearVelocity();
        hash = HashBits(hash, position.x);
        hash = HashBits(hash, position.y);
        hash = HashBits(hash, body->GetAngle());
        hash = HashBits(hash, velocity.x);
        hash = HashBits(hash, velocity.y);
        hash = HashBits(hash, body->GetAngularVelocity());
    }
    return hash;
}
