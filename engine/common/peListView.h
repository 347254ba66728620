#ifndef PE_LIST_VIEW_H
#define PE_LIST_VIEW_H

#include <cstddef>
#include <iterator>

/// A range over one of the engine's intrusive lists (bodies, joints, contacts, fixtures), for
/// range-for: `for (peBody* body : world.GetBodies())`. Walks newest first, as GetNext does.
/// The iterator reads the next element before handing out the current one, so the loop body
/// may destroy the current element; it must not destroy any other element of the list
/// (destroying a body also destroys its joints, contacts and fixtures).
/// @ingroup world
template <typename T> class peListView
{
public:
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T**;
        using reference = T*;

        explicit Iterator(T* item) : m_item(item), m_next(item != nullptr ? item->GetNext() : nullptr)
        {
        }

        T* operator*() const { return m_item; }

        Iterator& operator++()
        {
            m_item = m_next;
            m_next = m_item != nullptr ? m_item->GetNext() : nullptr;
            return *this;
        }

        bool operator==(const Iterator& other) const { return m_item == other.m_item; }
        bool operator!=(const Iterator& other) const { return m_item != other.m_item; }

    private:
        T* m_item;
        T* m_next;
    };

    explicit peListView(T* head) : m_head(head) {}

    Iterator begin() const { return Iterator(m_head); }
    Iterator end() const { return Iterator(nullptr); }
    bool empty() const { return m_head == nullptr; }

private:
    T* m_head;
};

#endif
