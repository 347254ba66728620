#ifndef PE_LINK_LIST_H
#define PE_LINK_LIST_H

/// Puts a link with prev and next members at the head of an intrusive doubly
/// linked list (the per-body contact and joint lists).
template <typename Link> inline void peLinkPushFront(Link*& head, Link* link)
{
    link->prev = nullptr;
    link->next = head;
    if (head != nullptr)
    {
        head->prev = link;
    }
    head = link;
}

/// Takes a link out of the intrusive doubly linked list headed at head.
template <typename Link> inline void peLinkRemove(Link*& head, Link* link)
{
    if (link->prev != nullptr)
    {
        link->prev->next = link->next;
    }
    if (link->next != nullptr)
    {
        link->next->prev = link->prev;
    }
    if (link == head)
    {
        head = link->next;
    }
}

/// Puts an object with m_prev and m_next members at the head of an intrusive
/// doubly linked list (the world's body and joint lists).
template <typename Node> inline void peListPushFront(Node*& head, Node* node)
{
    node->m_prev = nullptr;
    node->m_next = head;
    if (head != nullptr)
    {
        head->m_prev = node;
    }
    head = node;
}

/// Takes an object out of the intrusive doubly linked list headed at head.
template <typename Node> inline void peListRemove(Node*& head, Node* node)
{
    if (node->m_prev != nullptr)
    {
        node->m_prev->m_next = node->m_next;
    }
    if (node->m_next != nullptr)
    {
        node->m_next->m_prev = node->m_prev;
    }
    if (node == head)
    {
        head = node->m_next;
    }
}

#endif
