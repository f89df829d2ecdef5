/*
 * Allocates item id lists and reads and writes each id's little-endian 16-bit byte count one byte
 * at a time, since ids are unaligned.
 */
#include "app/platform/shelltypes.h"

#include <cstdlib>

void* ShellAlloc(std::size_t size)
{
    return size == 0 ? nullptr : std::calloc(1, size);
}

void ShellFree(void* p)
{
    std::free(p);
}

std::uint16_t ReadItemIdSize(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (static_cast<unsigned>(p[1]) << 8));
}

void WriteItemIdSize(std::uint8_t* p, std::uint16_t cb)
{
    p[0] = static_cast<std::uint8_t>(cb & 0xFF);
    p[1] = static_cast<std::uint8_t>(cb >> 8);
}
