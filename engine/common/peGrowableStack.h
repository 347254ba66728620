#ifndef PE_GROWABLE_STACK_H
#define PE_GROWABLE_STACK_H

#include "engine/common/peSettings.h"

#include <cstring>

/// A stack of plain values with room for N elements inside the object; it moves
/// to the heap, doubling, only when that room is exceeded.
template <typename T, int32 N> class peGrowableStack
{
public:
    peGrowableStack() : m_stack(m_array), m_count(0), m_capacity(N) {}

    ~peGrowableStack()
    {
        if (m_stack != m_array)
        {
            peFree(m_stack);
            m_stack = nullptr;
        }
    }

    peGrowableStack(const peGrowableStack&) = delete;
    peGrowableStack& operator=(const peGrowableStack&) = delete;

    /// Puts an element on top, doubling the room when it is full.
    void Push(const T& element)
    {
        if (m_count == m_capacity)
        {
            T* old = m_stack;
            m_capacity *= 2;
            m_stack = static_cast<T*>(peAlloc(m_capacity * int32(sizeof(T))));
            memcpy(m_stack, old, size_t(m_count) * sizeof(T));
            if (old != m_array)
            {
                peFree(old);
            }
        }
        m_stack[m_count] = element;
        ++m_count;
    }

    /// Removes and returns the top element; the stack must not be empty.
    T Pop()
    {
        peAssert(m_count > 0, "pop from an empty stack");
        --m_count;
        return m_stack[m_count];
    }

    /// Elements on the stack.
    int32 GetCount() const { return m_count; }

    /// Elements the stack holds before it next grows.
    int32 GetCapacity() const { return m_capacity; }

private:
    T* m_stack;
    T m_array[size_t(N)];
    int32 m_count;
    int32 m_capacity;
};

#endif
