#pragma once
// Sets a process-wide setting for as long as the guard lives and puts the old value back after,
// so that no test leaves its setting to the next one.
#include <utility>

template <class T>
class ScopedSetting {
public:
    ScopedSetting(T& slot, T value) : m_slot(slot), m_saved(std::exchange(slot, std::move(value))) {}
    ~ScopedSetting() { m_slot = std::move(m_saved); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

    // The value in force, for a test that changes part of it later.
    T* operator->() { return &m_slot; }
    T& operator*() { return m_slot; }

private:
    T& m_slot;
    T m_saved;
};
