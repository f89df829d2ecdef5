// The names through which the program reaches what Exiv2 0.27 and 0.28 spell
// differently, so that one source builds against either. Error codes need
// none: Exiv2::ErrorCode::kerXxx names one in both (an enum class since 0.28,
// a plain enum before), and Exiv2::Error is what both throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <exiv2/exiv2.hpp>

namespace IMILib {

#if EXIV2_TEST_VERSION(0, 28, 0)

using ExivImagePtr = Exiv2::Image::UniquePtr;
using ExivIoPtr = Exiv2::BasicIo::UniquePtr;
using ExivValuePtr = Exiv2::Value::UniquePtr;
// What every Exiv2 exception derives from.
using ExivError = Exiv2::Error;

// The signatures of Exiv2::BasicIo's members: byte counts and positions,
// seek offsets and the path's form.
using ExivIoSize = std::size_t;
using ExivIoOffset = std::int64_t;
using ExivIoPath = const std::string&;

inline const Exiv2::byte* ExivData(const Exiv2::DataBuf& buf)
{
    return buf.c_data();
}
inline Exiv2::byte* ExivData(Exiv2::DataBuf& buf)
{
    return buf.data();
}
inline std::size_t ExivSize(const Exiv2::DataBuf& buf)
{
    return buf.size();
}
// Shortens a buffer to the bytes that were filled.
inline void ExivShrink(Exiv2::DataBuf& buf, std::size_t size)
{
    if (size < buf.size())
        buf.resize(size);
}

// The n-th number of a datum or a value.
template <typename T>
std::int64_t ExivToInt64(const T& datum, std::size_t n = 0)
{
    return datum.toInt64(n);
}

#else

using ExivImagePtr = Exiv2::Image::AutoPtr;
using ExivIoPtr = Exiv2::BasicIo::AutoPtr;
using ExivValuePtr = Exiv2::Value::AutoPtr;
using ExivError = Exiv2::AnyError;

using ExivIoSize = long;
using ExivIoOffset = long;
using ExivIoPath = std::string;

inline const Exiv2::byte* ExivData(const Exiv2::DataBuf& buf)
{
    return buf.pData_;
}
inline Exiv2::byte* ExivData(Exiv2::DataBuf& buf)
{
    return buf.pData_;
}
inline std::size_t ExivSize(const Exiv2::DataBuf& buf)
{
    return buf.size_ > 0 ? static_cast<std::size_t>(buf.size_) : 0;
}
inline void ExivShrink(Exiv2::DataBuf& buf, std::size_t size)
{
    if (size < ExivSize(buf))
        buf.size_ = static_cast<long>(size);
}

template <typename T>
std::int64_t ExivToInt64(const T& datum, std::size_t n = 0)
{
    return datum.toLong(static_cast<long>(n));
}

#endif

} // namespace IMILib
