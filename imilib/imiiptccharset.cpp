/*
 * Works out the character set of an IPTC block from dataset 1:90, names declarations for display,
 * and decodes text that was read. Before a write, ImiEncodeIptcTexts indexes the block's datums by
 * (record, tag) in file order. It picks one target set from the declaration and from whether any
 * existing text is invalid UTF-8, then rewrites the bytes of the string edits. It may also append
 * conversion edits and a UTF-8 declaration. Only the edit list changes; the IptcData is only read.
 */
#include "imilib/imiiptccharset.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include <exiv2/datasets.hpp>
#include <exiv2/iptc.hpp>

#include "imilib/imiconvert.h"
#include "imilib/imiwritehelper.h"
#include "imilib/imiwritereason.h"

namespace IMILib {

namespace {

constexpr std::uint16_t kEnvelope = 1;
constexpr std::uint16_t kCodedCharacterSet = 90;

bool IsDeclaration(std::uint16_t record, std::uint16_t tag)
{
    return record == kEnvelope && tag == kCodedCharacterSet;
}

// A dataset of the IIM records that holds text; other datasets (numbers,
// binary data, records Exiv2 does not know) are never converted.
bool IsText(const Exiv2::Iptcdatum& datum)
{
    const std::uint16_t record = datum.record();
    const std::uint16_t tag = datum.tag();
    if (datum.typeId() != Exiv2::string || record < 1 || record > 2 || IsDeclaration(record, tag))
        return false;
    // Exiv2 spells the name of a dataset it does not know as a hex number, so a name starting with
    // "0x" marks a dataset that is left alone.
    return Exiv2::IptcDataSets::dataSetName(tag, record).rfind("0x", 0) != 0;
}

std::string BytesOf(const Exiv2::Iptcdatum& datum)
{
    // An empty string means either an empty value or a copy that returned fewer bytes than the
    // size, and callers treat both the same.
    const long size = datum.size();
    if (size <= 0)
        return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (static_cast<long>(datum.copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::bigEndian)) != size)
        return {};
    return bytes;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::vector<std::uint8_t> ToBytes(std::string_view text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// What the target block will be written in.
enum class Target { Utf8, Cp1252, AsDeclared };

} // namespace

ImiIptcCharset ImiIptcCharsetOf(const Exiv2::IptcData& iptc)
{
    // Only the first 1:90 counts: an empty first declaration gives Undeclared even if a later one
    // holds a value.
    for (const Exiv2::Iptcdatum& datum : iptc) {
        if (!IsDeclaration(datum.record(), datum.tag()))
            continue;
        const std::string value = BytesOf(datum);
        if (value.empty())
            return ImiIptcCharset::Undeclared;
        return value == IMI_IPTC_UTF8_DECLARATION ? ImiIptcCharset::Utf8 : ImiIptcCharset::Other;
    }
    return ImiIptcCharset::Undeclared;
}

std::string ImiIptcCharsetName(std::string_view declaration)
{
    // The ISO 2022 designations IPTC blocks are met with.
    static constexpr std::pair<std::string_view, const char*> kNames[] = {
        {IMI_IPTC_UTF8_DECLARATION, "UTF-8"},
        {"\x1b%/G", "UTF-8 Level 1"},
        {"\x1b%/H", "UTF-8 Level 2"},
        {"\x1b%/I", "UTF-8 Level 3"},
        {"\x1b(B", "US-ASCII"},
        {"\x1b-A", "ISO 8859-1"},
        {"\x1b.A", "ISO 8859-1"},
        {"\x1b-b", "ISO 8859-15"},
    };
    for (const auto& [sequence, name] : kNames) {
        if (declaration == sequence)
            return name;
    }
    // Unknown declarations are spelled byte by byte, space-separated: ESC stays a word, printable
    // ASCII stays as is, and anything else becomes hex, so a 0x0A byte reads "0x0A".
    std::string text;
    for (const char c : declaration) {
        if (!text.empty())
            text += ' ';
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x1b) {
            text += "ESC";
        } else if (byte > 0x20 && byte < 0x7f) {
            text += c;
        } else {
            constexpr char kHex[] = "0123456789ABCDEF";
            text += "0x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
    }
    return text;
}

std::string ImiDecodeIptcText(std::string_view bytes, ImiIptcCharset charset)
{
    // Declared blocks hand back their bytes unchanged; only an undeclared block's bytes go through
    // ToValidUtf8.
    return charset == ImiIptcCharset::Undeclared ? ToValidUtf8(bytes) : std::string(bytes);
}

bool ImiEncodeIptcTexts(const Exiv2::IptcData& iptc, std::vector<ImiDatumEdit>& edits, std::string& problem)
{
    const ImiIptcCharset charset = ImiIptcCharsetOf(iptc);

    // The datums by key, in file order (an edit names the k-th of its key),
    // and the texts that are neither ASCII nor UTF-8: Windows-1252.
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<const Exiv2::Iptcdatum*>> datums;
    // Set only in an undeclared block, when any existing text datum is not valid UTF-8; those
    // bytes are then taken as Windows-1252.
    bool cp1252 = false;
    for (const Exiv2::Iptcdatum& datum : iptc) {
        datums[{datum.record(), datum.tag()}].push_back(&datum);
        if (charset == ImiIptcCharset::Undeclared && IsText(datum) && !IsValidUtf8(BytesOf(datum)))
            cp1252 = true;
    }
    const auto datumOf = [&](std::uint16_t record, std::uint16_t tag,
                             std::uint32_t occurrence) -> const Exiv2::Iptcdatum* {
        const auto it = datums.find({record, tag});
        // An occurrence past the datums of that key, or an unknown key, gives null, and the edit
        // then counts as a new text.
        return it != datums.end() && occurrence < it->second.size() ? it->second[occurrence] : nullptr;
    };

    // The texts to write; nullopt for one that stays as the file has it.
    struct Text {
        ImiDatumEdit* edit;
        std::optional<std::string> text;
    };
    std::vector<Text> texts;
    bool nonAscii = false;
    bool fitsCp1252 = true;
    for (ImiDatumEdit& edit : edits) {
        if (edit.remove || edit.typeId != Exiv2::string || IsDeclaration(edit.record, edit.tag))
            continue;
        const std::string_view given(reinterpret_cast<const char*>(edit.bytes.data()), edit.bytes.size());
        const Exiv2::Iptcdatum* datum = datumOf(edit.record, edit.tag, edit.occurrence);
        // The given text equals what the read produced, so the datum's own bytes are kept later;
        // this stops a round trip from re-encoding unchanged text.
        if (datum && IsText(*datum) && ImiDecodeIptcText(BytesOf(*datum), charset) == given) {
            texts.push_back({&edit, std::nullopt});
            continue;
        }
        std::string text = ToValidUtf8(given);
        if (!IsAscii(text)) {
            nonAscii = true;
            std::string bytes;
            // Once one new text has a character outside Windows-1252 this stays false, and the
            // short-circuit skips the trial conversion of later texts.
            fitsCp1252 = fitsCp1252 && Utf8ToCp1252(text, bytes);
        }
        texts.push_back({&edit, std::move(text)});
    }
    // A block declaring another set can take only ASCII, since its set is not converted.
    if (charset == ImiIptcCharset::Other && nonAscii) {
        problem = ImiWriteFailureText(ImiWriteFailure::CharsetMixed, "Iptc.Envelope.CharacterSet");
        return false;
    }

    // For example, in an undeclared block holding a Windows-1252 byte, a new "é" gives Cp1252 with
    // no declaration. A new character that Windows-1252 lacks sets convert, so the target stays
    // Utf8 and a declaration is added.
    Target target = Target::Utf8;
    if (charset == ImiIptcCharset::Other)
        target = Target::AsDeclared;
    else if (cp1252 && fitsCp1252)
        target = Target::Cp1252;
    // An old block that cannot take a new character becomes UTF-8 as a whole.
    const bool convert = cp1252 && !fitsCp1252;
    const bool declare = charset == ImiIptcCharset::Undeclared && target == Target::Utf8 && nonAscii;

    for (Text& t : texts) {
        const Exiv2::Iptcdatum* datum = datumOf(t.edit->record, t.edit->tag, t.edit->occurrence);
        // The datum is non-null here: nullopt is only stored after datumOf found it.
        if (!t.text) {
            const std::string own = BytesOf(*datum);
            t.edit->bytes = ToBytes(convert ? ToValidUtf8(own) : own);
            continue;
        }
        std::string bytes = *t.text;
        if (target == Target::Cp1252)
            Utf8ToCp1252(*t.text, bytes);
        t.edit->bytes = ToBytes(bytes);
    }

    if (convert) {
        // Every Windows-1252 text no edit replaces or removes.
        std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<bool>> edited;
        for (const ImiDatumEdit& edit : edits) {
            // Every edit marks its occurrence, removals included, so a removed datum is not
            // converted back in.
            std::vector<bool>& touched = edited[{edit.record, edit.tag}];
            if (touched.size() <= edit.occurrence)
                touched.resize(edit.occurrence + 1, false);
            touched[edit.occurrence] = true;
        }
        std::vector<ImiDatumEdit> conversions;
        for (const auto& [key, list] : datums) {
            // operator[] adds an empty list for a key no edit names, which marks nothing as
            // touched.
            const std::vector<bool>& touched = edited[key];
            for (std::uint32_t k = 0; k < list.size(); ++k) {
                const std::string own = BytesOf(*list[k]);
                if ((k < touched.size() && touched[k]) || !IsText(*list[k]) || IsValidUtf8(own))
                    continue;
                ImiDatumEdit edit;
                edit.record = key.first;
                edit.tag = key.second;
                edit.occurrence = k;
                edit.typeId = Exiv2::string;
                edit.bytes = ToBytes(ToValidUtf8(own));
                conversions.push_back(std::move(edit));
            }
        }
        edits.insert(edits.end(), conversions.begin(), conversions.end());
    }

    // Any edit of 1:90 is dropped first so the only declaration written is UTF-8, appended last.
    if (declare || convert) {
        // The declaration is ours to set: an edit of 1:90 would contradict it.
        std::erase_if(edits, [](const ImiDatumEdit& e) { return IsDeclaration(e.record, e.tag); });
        ImiDatumEdit mark;
        mark.record = kEnvelope;
        mark.tag = kCodedCharacterSet;
        mark.typeId = Exiv2::string;
        mark.bytes = ToBytes(IMI_IPTC_UTF8_DECLARATION);
        edits.push_back(std::move(mark));
    }
    return true;
}

} // namespace IMILib
