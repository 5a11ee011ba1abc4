#pragma once

#include "netadmin/MonitorLamps.h"
#include "support/Hex.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace quorlin::netadmin::test {

using quorlin::test::Hex;

template <typename Container> std::string Bytes(const Container& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

inline std::span<const std::uint8_t> Span(const std::string& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Lamps as letters, lamp 0 first: R red, G green, B black, - unpainted.
inline std::string Letters(const Lamps& lamps)
{
    std::string s;
    for (const auto l : lamps)
        s += "-BGR"[static_cast<int>(l)];
    return s;
}

// Polls `condition` until it holds or `limit` passes.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace quorlin::netadmin::test
