#include "app/web/DocumentScene.h"

#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peWorld.h"
#include "serialization/peJson.h"

namespace
{
std::string s_document;
bool s_hasDocument = false;
// The world read when the document was accepted, handed to the first scene made from it so
// that the text is not read twice; a restart reads it again.
peWorld* s_readWorld = nullptr;
} // namespace

bool DocumentScene::SetDocument(const std::string& text, std::string* problem)
{
    if (text.size() > e_maxDocumentSize)
    {
        *problem = "larger than the limit of " + std::to_string(e_maxDocumentSize) + " bytes";
        return false;
    }
    peJson json(false);
    peWorld* world = json.readDocument(text, problem);
    if (world == nullptr)
    {
        return false;
    }
    delete s_readWorld;
    s_readWorld = world;
    s_document = text;
    s_hasDocument = true;
    return true;
}

bool DocumentScene::HasDocument()
{
    return s_hasDocument;
}

Test* DocumentScene::Create()
{
    peWorld* world = s_readWorld;
    s_readWorld = nullptr;
    if (world == nullptr && s_hasDocument)
    {
        peJson json(false);
        world = json.readFromString(s_document);
    }
    return new DocumentScene(world);
}

DocumentScene::DocumentScene(peWorld* world)
{
    if (world == nullptr)
    {
        return;
    }
    // The base built an empty world with its ground; the document's world takes its place.
    delete m_world;
    m_world = world;
    m_world->SetDestructionListener(&m_goodbyeListener);
    m_world->SetContactListener(this);
    m_world->SetDebugDraw(m_renderer);

    // Drags anchor their mouse joint on the ground; a document without a static body gets one.
    m_ground = nullptr;
    for (peBody* body = m_world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == pe_staticBody)
        {
            m_ground = body;
        }
    }
    if (m_ground == nullptr)
    {
        peBodyDef groundDef;
        m_ground = m_world->CreateBody(&groundDef);
    }
}
