#ifndef WORLD_CHECKSUM_H
#define WORLD_CHECKSUM_H

#include <cstdint>

class peWorld;

/// FNV-1a over the bit patterns of every body's position, angle and velocities, in body-list
/// order: two runs agree only if they agree to the last bit.
uint64_t WorldChecksum(const peWorld* world);

#endif
