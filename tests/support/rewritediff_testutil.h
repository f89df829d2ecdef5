// What may differ between exiftool's listings (-j -G1 -a) of a file before
// and after a write: the tags that were edited, where data lies, and the tags
// every write adds on purpose.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testutil {

// Tags whose values a rewrite recomputes: where the image data and the
// thumbnail now lie.
inline bool IsPositionTag(const std::string& key)
{
    static const char* const kNames[] = {"StripOffsets",      "TileOffsets",     "ThumbnailOffset",
                                         "PreviewImageStart", "JpgFromRawStart", "OtherImageStart"};
    for (const char* name : kNames) {
        const std::size_t n = std::strlen(name);
        if (key.size() >= n && key.compare(key.size() - n, n, name) == 0)
            return true;
    }
    return false;
}

// What a write may change beyond the tags the user changed: the tags it adds
// on purpose (the ApertureValue derived from FNumber, the GPS version and map
// datum of a file with GPS tags). Empty when the difference is one of these,
// else its description.
inline std::string UnexpectedDifference(const std::string& key, const std::string* before,
                                        const std::string* after)
{
    if (!before && after) {
        if (key == "ExifIFD:ApertureValue" || (key == "GPS:GPSMapDatum" && *after == "WGS-84") ||
            (key == "GPS:GPSVersionID" && *after == "2.2.0.0"))
            return {};
    }
    if (before && after && *before == *after)
        return {};
    const auto shown = [](const std::string* v) {
        if (!v)
            return std::string("<none>");
        return v->size() > 80 ? v->substr(0, 80) + "... (" + std::to_string(v->size()) + " bytes)" : *v;
    };
    return key + ": " + shown(before) + " -> " + shown(after);
}

// Photoshop's IPTC digest follows the IPTC block when it was its digest
// before (exiftool's CurrentIPTCDigest), and stays as it was otherwise.
inline bool DigestFollowsIptc(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after)
{
    const auto value = [](const std::map<std::string, std::string>& tags, const char* key) {
        const auto it = tags.find(key);
        return it == tags.end() ? std::string("<none>") : it->second;
    };
    const std::string was = value(before, "Photoshop:IPTCDigest");
    const std::string now = value(after, "Photoshop:IPTCDigest");
    if (was == value(before, "File:CurrentIPTCDigest"))
        return now == value(after, "File:CurrentIPTCDigest");
    return now == was;
}

// Every difference between two exiftool listings that is not expected; the
// tags named in changed may differ.
inline std::vector<std::string> UnexpectedDifferences(const std::map<std::string, std::string>& before,
                                                      const std::map<std::string, std::string>& after,
                                                      const std::set<std::string>& changed)
{
    std::set<std::string> keys;
    for (const auto& [k, v] : before)
        keys.insert(k);
    for (const auto& [k, v] : after)
        keys.insert(k);
    std::vector<std::string> differences;
    for (const std::string& key : keys) {
        if (changed.count(key) || IsPositionTag(key) || key == "ExifTool:Warning" ||
            (key == "Photoshop:IPTCDigest" && DigestFollowsIptc(before, after)))
            continue;
        const auto b = before.find(key);
        const auto a = after.find(key);
        std::string d = UnexpectedDifference(key, b != before.end() ? &b->second : nullptr,
                                             a != after.end() ? &a->second : nullptr);
        if (!d.empty())
            differences.push_back(std::move(d));
    }
    return differences;
}

} // namespace testutil
