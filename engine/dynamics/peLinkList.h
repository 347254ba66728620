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

#endif
