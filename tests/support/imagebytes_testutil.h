// Bytes of the structures the fixtures build by hand: TIFF directories,
// JPEG segments, PNG chunks, IPTC datasets and Photoshop resources.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>
#include <zlib.h>

#include "imilib/imiconvert.h"
#include "imilib/imithumbnail.h"

namespace testutil {

// Bytes in either order, for the structures the fixtures build by hand.
inline std::string Bytes16(std::uint16_t v, bool big = false)
{
    std::string b(2, '\0');
    IMILib::WriteU16(b.data(), v, big ? IMILib::IMI_BIG_ENDIAN : IMILib::IMI_LITTLE_ENDIAN);
    return b;
}

inline std::string Bytes32(std::uint32_t v, bool big = false)
{
    std::string b(4, '\0');
    IMILib::WriteU32(b.data(), v, big ? IMILib::IMI_BIG_ENDIAN : IMILib::IMI_LITTLE_ENDIAN);
    return b;
}

// A TIFF directory that starts at offset at, little-endian unless big:
// entries (tag, type, count, value bytes in that order) sorted by tag, values
// of more than four bytes after it, no next directory.
struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::string value;
};

inline std::string Directory(std::vector<Entry> entries, std::size_t at, bool big = false)
{
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    std::string head = Bytes16(static_cast<std::uint16_t>(entries.size()), big);
    std::string data;
    const std::size_t dataAt = at + 2 + 12 * entries.size() + 4;
    for (const Entry& e : entries) {
        head += Bytes16(e.tag, big) + Bytes16(e.type, big) + Bytes32(e.count, big);
        if (e.value.size() <= 4) {
            head += e.value + std::string(4 - e.value.size(), '\0');
        } else {
            head += Bytes32(static_cast<std::uint32_t>(dataAt + data.size()), big);
            data += e.value + (e.value.size() % 2 ? std::string(1, '\0') : std::string());
        }
    }
    return head + Bytes32(0, big) + data;
}

// A TIFF block of one directory (IFD0) right after its header.
inline std::string Tiff(const std::vector<Entry>& entries, bool big = false)
{
    return (big ? "MM" : "II") + Bytes16(42, big) + Bytes32(8, big) + Directory(entries, 8, big);
}

// A JPEG segment with its marker and length.
inline std::string Segment(std::uint8_t marker, const std::string& payload)
{
    return std::string{'\xFF', static_cast<char>(marker)} +
           Bytes16(static_cast<std::uint16_t>(payload.size() + 2), true) + payload;
}

// jpeg with segment put right after its start marker.
inline std::string WithSegment(const std::string& jpeg, const std::string& segment)
{
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// An IPTC dataset and a Photoshop resource holding IPTC datasets.
inline std::string Dataset(int record, int tag, const std::string& value)
{
    return std::string{'\x1C', static_cast<char>(record), static_cast<char>(tag)} +
           Bytes16(static_cast<std::uint16_t>(value.size()), true) + value;
}

inline std::string PhotoshopResource(std::uint16_t id, const std::string& data)
{
    return "8BIM" + Bytes16(id, true) + std::string(2, '\0') +
           Bytes32(static_cast<std::uint32_t>(data.size()), true) + data +
           (data.size() % 2 ? std::string(1, '\0') : std::string());
}

inline std::string IptcResource(const std::string& datasets)
{
    return PhotoshopResource(0x0404, datasets);
}

// Photoshop's IPTC digest of a block: its MD5.
inline std::string Md5(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5).toStdString();
}

// A PNG chunk with its length and CRC.
inline std::string PngChunk(const char* type, const std::string& body)
{
    const std::string typed = std::string(type, 4) + body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return Bytes32(static_cast<std::uint32_t>(body.size()), true) + typed +
           Bytes32(static_cast<std::uint32_t>(crc), true);
}

// A small JPEG without metadata, one colour.
inline std::string PlainJpeg()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(40, 120, 200));
    std::vector<std::uint8_t> bytes;
    if (!IMILib::ImiEncodeJpeg(picture, 80, bytes))
        return {};
    return std::string(bytes.begin(), bytes.end());
}

} // namespace testutil
