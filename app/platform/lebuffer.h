// A growing byte buffer written in little-endian order, with in-place
// patches for fields whose value is known only later (lengths, offsets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

class CLeBuffer {
public:
    void U8(std::uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v)
    {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v)
    {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void U64(std::uint64_t v)
    {
        U32(static_cast<std::uint32_t>(v));
        U32(static_cast<std::uint32_t>(v >> 32));
    }
    void Bytes(std::string_view b) { m_bytes.append(b); }
    void Zeros(std::size_t n) { m_bytes.append(n, '\0'); }

    // Overwrites bytes written before; an offset past the end is ignored.
    void PatchU16(std::size_t at, std::uint16_t v)
    {
        if (at + 2 > m_bytes.size())
            return;
        m_bytes[at] = static_cast<char>(v & 0xFF);
        m_bytes[at + 1] = static_cast<char>(v >> 8);
    }
    void PatchU32(std::size_t at, std::uint32_t v)
    {
        PatchU16(at, static_cast<std::uint16_t>(v));
        PatchU16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }

    std::size_t Size() const { return m_bytes.size(); }
    void Reserve(std::size_t n) { m_bytes.reserve(n); }
    const std::string& Data() const { return m_bytes; }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

} // namespace Platform
