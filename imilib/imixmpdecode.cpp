// Exiv2 0.27 parses an XMP packet (XmpParser::decode, called by every image's
// readMetadata) through the XMP toolkit and its own namespace registry, and
// the two give wrong answers when packets are parsed on several threads at
// once: a decode that runs beside another loses its properties ("Schema
// namespace URI and prefix mismatch"). Later Exiv2 versions take one lock
// around the whole decode; this does the same for 0.27, from outside: the
// library's calls to its exported decode reach this definition first, which
// takes the lock and calls Exiv2's own.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include <exiv2/xmp_exiv2.hpp>

#include "imilib/imiinit.h"

namespace {

using DecodeFunction = int (*)(Exiv2::XmpData&, const std::string&);

DecodeFunction Exiv2Decode()
{
    static const auto decode = reinterpret_cast<DecodeFunction>(
        ::dlsym(RTLD_NEXT, "_ZN5Exiv29XmpParser6decodeERNS_7XmpDataERKNSt7__cxx1112basic_stringIcSt11char_"
                           "traitsIcESaIcEEE"));
    return decode;
}

std::mutex g_decodeLock;

} // namespace

bool IMILib::ImiIsXmpDecodeSerialized()
{
    return Exiv2Decode() != nullptr;
}

namespace Exiv2 {

int XmpParser::decode(XmpData& xmpData, const std::string& xmpPacket)
{
    const DecodeFunction decode = Exiv2Decode();
    // Without Exiv2's own (a build with it linked in statically) nothing can
    // be decoded: the packet is treated as one that failed.
    if (!decode) {
        xmpData.clear();
        return 3;
    }
    const std::lock_guard lock(g_decodeLock);
    return decode(xmpData, xmpPacket);
}

} // namespace Exiv2
