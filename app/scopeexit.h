// Runs an action when it goes out of scope, also when an exception passes.
#pragma once

#include <utility>

template <class F>
class CScopeExit {
public:
    explicit CScopeExit(F f) : m_f(std::move(f)) {}
    CScopeExit(const CScopeExit&) = delete;
    CScopeExit& operator=(const CScopeExit&) = delete;
    ~CScopeExit() { m_f(); }

private:
    F m_f;
};
