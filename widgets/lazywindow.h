#pragma once
// A window that is made the first time something uses it. The program's
// windows other than the main one are held this way, so that start-up pays
// only for the window the user sees. Until the holder is armed, and again
// after take(), it holds no window at all: get() gives a null pointer. There
// is no conversion to a pointer, so a test of the holder cannot make the
// window behind the reader's back: get() makes it, created() only looks.
#include <utility>

namespace platform {

template <class T> class LazyWindow
{
public:
    using Factory = T *(*)();

    // From now on the first use makes the window with `make`.
    void arm(Factory make) { m_make = make; }
    // Holds a window made elsewhere (benchmarks and tests).
    void adopt(T *window) { m_window = window; }
    // Disarms and hands back the window if one was made; the caller owns it.
    T *take()
    {
        m_make = nullptr;
        return std::exchange(m_window, nullptr);
    }

    // The window, made now if needed; null when not armed.
    T *get()
    {
        if (!m_window && m_make)
            m_window = m_make();
        return m_window;
    }
    // The window if it has been made, without making it.
    T *created() const { return m_window; }

    T *operator->() { return get(); }

private:
    T *m_window = nullptr;
    Factory m_make = nullptr;
};

} // namespace platform
