#ifndef CHARACTER_COLLISION_H
#define CHARACTER_COLLISION_H

#include "app/framework/Test.h"

/// Character shapes on terrain made of loose edges, chains and tiles; a small circle is
/// driven left across the hilly loop every frame.
class CharacterCollision : public Test
{
public:
    CharacterCollision();

    void Step(Settings* settings) override;

    peBody* GetCharacter() const { return m_character; }

    static Test* Create() { return new CharacterCollision; }

private:
    peBody* m_character;
};

#endif
