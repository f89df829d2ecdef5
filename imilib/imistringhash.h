// Hash and equality for string-keyed hash maps that are searched with
// std::string_view, so that a lookup never builds a temporary std::string.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace IMILib {

struct ImiStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept
    {
        return std::hash<std::string_view>{}(text);
    }
};

template <class T>
using ImiStringMap = std::unordered_map<std::string, T, ImiStringHash, std::equal_to<>>;

} // namespace IMILib
