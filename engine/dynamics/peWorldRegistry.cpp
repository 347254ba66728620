// The worlds that exist right now. A name registry or a binding that keeps a world's address
// asks here before walking the world, since a world destroyed meanwhile cannot be read.

#include "engine/dynamics/peWorld.h"

#include <mutex>

namespace
{

std::mutex& LiveWorldsMutex()
{
    static std::mutex mutex;
    return mutex;
}

peWorld* g_liveWorlds = nullptr;

} // namespace

void peWorld::AddToLiveWorlds()
{
    std::lock_guard<std::mutex> lock(LiveWorldsMutex());
    m_livePrev = nullptr;
    m_liveNext = g_liveWorlds;
    if (g_liveWorlds != nullptr)
    {
        g_liveWorlds->m_livePrev = this;
    }
    g_liveWorlds = this;
}

void peWorld::RemoveFromLiveWorlds()
{
    std::lock_guard<std::mutex> lock(LiveWorldsMutex());
    if (m_livePrev != nullptr)
    {
        m_livePrev->m_liveNext = m_liveNext;
    }
    else
    {
        g_liveWorlds = m_liveNext;
    }
    if (m_liveNext != nullptr)
    {
        m_liveNext->m_livePrev = m_livePrev;
    }
}

bool peWorld::IsLive(const peWorld* world)
{
    std::lock_guard<std::mutex> lock(LiveWorldsMutex());
    for (const peWorld* w = g_liveWorlds; w != nullptr; w = w->m_liveNext)
    {
        if (w == world)
        {
            return true;
        }
    }
    return false;
}
