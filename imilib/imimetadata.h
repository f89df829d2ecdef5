// The metadata of one image: an ordered list of entries, each a packed tag id,
// a typed value and a modified flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "imilib/imiref.h"
#include "imilib/imitypes.h"
#include "imilib/imivar.h"

// libxml2's document and node (imilib/imixml.h is the way into libxml2).
struct _xmlDoc;
struct _xmlNode;

namespace IMILib {

// A position in a container: a number that names one entry for as long as the
// entry exists. Positions are never reused, so a position whose entry was
// removed names nothing (GetAt answers null) instead of another entry.
using ImiMetadataPosition = std::uint64_t;
inline constexpr ImiMetadataPosition IMI_NO_POSITION = 0;

class CImiMetadata;

// One "Property" element of an XML metadata file, as its texts stand: taken
// from the document on any thread, stored into a container on the library's.
struct ImiXmlProperty {
    std::string tag;   // the "Tag" attribute
    std::string value; // the texts of the last "Value", "count" and "type" children
    std::string count;
    std::string type;
};
// The properties of a section that carry all four texts, in order.
void ImiExtractXmlProperties(const _xmlNode* section, std::vector<ImiXmlProperty>& properties);

// One entry. The value may be shared with other holders; an empty value with
// the modified flag set asks the write-back to remove the tag from the image.
class CImiMetadataItem {
public:
    CImiMetadataItem() = default;
    // The value is shared, not copied; modified clear, no name.
    CImiMetadataItem(ImiTagId id, CImiRef<CImiVar> value);
    // Copies carry everything but the position: a copy is not in the container.
    CImiMetadataItem(const CImiMetadataItem& other);
    CImiMetadataItem(CImiMetadataItem&& other) noexcept;
    CImiMetadataItem& operator=(const CImiMetadataItem& other);
    CImiMetadataItem& operator=(CImiMetadataItem&& other) noexcept;

    // Each of these gives the entry a value and sets the modified flag.
    // The value is shared.
    void Set(ImiTagId id, CImiRef<CImiVar> value);
    // The other's id and a clone of its value; the XMP name is not copied.
    void Assign(const CImiMetadataItem& other);
    // A clone of the value (empty stays empty).
    void SetCopy(ImiTagId id, const CImiRef<CImiVar>& value);
    void SetClone(ImiTagId id, const CImiVar& value);
    // Keeps the id and copies the value in with CImiVar::CopyTo: into the
    // entry's own object when it is of the same kind (a date shift is applied
    // to the entry's date), else the entry gets a clone. An empty value empties
    // the entry.
    void SetValue(const CImiRef<CImiVar>& value);

    void SetModified(bool modified) { m_modified = modified; }
    bool IsModified() const { return m_modified; }
    ImiTagId GetId() const { return m_id; }
    const CImiRef<CImiVar>& GetValue() const { return m_value; }
    // Family << 8 | group.
    std::uint16_t GetGroupId() const { return static_cast<std::uint16_t>(m_id >> 16); }
    // True when the id is not 0 and there is a value.
    bool HasValue() const { return m_id != 0 && m_value; }
    // 0: every entry; 1-255: the family; above: the group id (family << 8 | group).
    bool MatchesFilter(std::uint16_t filter) const;

    // The XMP property name of an entry read from an image; empty otherwise.
    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // The Exiv2 group an EXIF entry was read from ("Sony2", "PentaxDng"...).
    // Several Exiv2 groups share one of our group numbers; writing the entry
    // back under its own group keeps it in the directory it came from. Empty:
    // the group number's usual Exiv2 name applies.
    const std::string& GetExiv2Group() const { return m_exiv2Group; }
    void SetExiv2Group(std::string group) { m_exiv2Group = std::move(group); }

    // The entry's position in its container; IMI_NO_POSITION outside one.
    ImiMetadataPosition GetPosition() const { return m_position; }

private:
    friend class CImiMetadata;
    void SetId(ImiTagId id);

    bool m_modified = false;
    ImiTagId m_id = 0;
    CImiRef<CImiVar> m_value;
    std::string m_name;
    std::string m_exiv2Group;
    ImiMetadataPosition m_position = IMI_NO_POSITION;
};

class CImiMetadata : public CImiRefCounted {
    IMI_DECLARE_RUNTIME_CLASS(CImiMetadata, CImiRefCounted)
public:
    CImiMetadata() = default;
    // Copies of every entry: values cloned, each copy modified exactly when
    // its entry is (a copy is not a change), no XMP names.
    CImiMetadata(const CImiMetadata& other);
    CImiMetadata& operator=(const CImiMetadata& other);
    ~CImiMetadata() override = default;

    virtual void RemoveAll();

    // XML exchange file (imimetadataxml.cpp). Writing appends one "Property"
    // element per tag to section; doc is not used.
    // The entries of a family that have a value and a registry tag other than
    // System, in container order. True.
    virtual bool WriteXml(_xmlDoc* doc, _xmlNode* section, std::uint16_t family) const;
    // The template's tags of a family, in its order, with the registered type,
    // one element per entry (a repeated dataset gives one per occurrence); a
    // tag without entry or value is written with count 0 and an empty value.
    // True.
    virtual bool WriteXmlTags(_xmlDoc* doc, _xmlNode* section, std::vector<ImiTagId> ids,
                              std::uint16_t family) const;
    // Reads the "Property" elements of section into the container: the k-th
    // element of a tag goes to the k-th entry with its id (appended when
    // missing; a second element of a tag that is not repeatable and has one
    // entry replaces that entry's value), marked modified. An element that
    // gives an entry the value it has changes nothing and marks nothing (an
    // export imported again stores nothing). Elements that do not fit
    // (unknown, System or ReadOnly tags, bad type or count, a value the tag
    // refuses) are skipped. Adds the number of entries changed to *changed. True.
    virtual bool ReadXml(_xmlDoc* doc, _xmlNode* section, int* changed = nullptr);
    // The same for properties taken from a document beforehand (ImiExtractXmlProperties).
    void ReadXmlProperties(const std::vector<ImiXmlProperty>& properties, int* changed = nullptr);

    // Number of entries that match the filter (0: all).
    int GetCount(std::uint16_t filter = 0) const;
    ImiMetadataPosition GetFirstPosition(std::uint16_t filter = 0) const;
    // Moves to the next matching entry; IMI_NO_POSITION at the end, or when
    // the position names no entry.
    void GetNextPosition(ImiMetadataPosition& position, std::uint16_t filter = 0) const;
    // The entry at a position; null when the position names no entry.
    CImiMetadataItem* GetAt(ImiMetadataPosition position);
    const CImiMetadataItem* GetAt(ImiMetadataPosition position) const;
    // The first entry with the id after start (from the beginning for
    // IMI_NO_POSITION); IMI_NO_POSITION when there is none or start names no entry.
    ImiMetadataPosition FindItem(ImiTagId id, ImiMetadataPosition start = IMI_NO_POSITION) const;
    // The value of the first entry with the id, shared; empty when none.
    CImiRef<CImiVar> GetValue(ImiTagId id) const;

    // Entries in order, for reading.
    const std::list<CImiMetadataItem>& GetItems() const { return m_items; }

    // Appends an entry with the value shared; modified set.
    CImiMetadataItem& AddItem(ImiTagId id, CImiRef<CImiVar> value);
    // Appends a copy of the entry (CImiMetadataItem::Assign).
    CImiMetadataItem& AppendItem(const CImiMetadataItem& item);
    // Appends an entry with a clone of the value; modified set.
    CImiMetadataItem& AddValue(ImiTagId id, const CImiVar& value);
    // Assigns the entry to the first one with its id and removes the later
    // ones with that id; appends a copy when there is none.
    CImiMetadataItem& SetItem(const CImiMetadataItem& item);
    // Appends copies of every entry of other, in order, with their modified flags.
    void CopyItems(const CImiMetadata& other);
    // The first entry with the id, or a new one without value and with the
    // modified flag clear.
    CImiMetadataItem& GetOrCreateItem(ImiTagId id);
    // Copies every modified entry of other into the entry here that stands
    // where it stands: the k-th entry with an id into the k-th entry with that
    // id (appended when there are fewer), so that each occurrence of a
    // repeated tag (IPTC Keywords) keeps its own value. Unmodified entries of
    // other are ignored, and so is a date shift where there is no date to
    // shift. Answers how many entries here got another value than they had (a
    // removal of a value counts, a value set to what it was does not).
    int ApplyChanges(const CImiMetadata& other);

    // Stores a clone of the value under a tag the registry knows, replacing the
    // first entry with the id and removing the others. False, changing nothing,
    // for an id without a registry tag or a value of another type code. An
    // empty value is accepted: it leaves one empty, modified entry.
    bool SetValue(ImiTagId id, const CImiRef<CImiVar>& value);
    // Parses the text with the tag's own parser, then SetValue.
    bool SetValueFromString(ImiTagId id, const std::string& text);
    // The registry's full text of the first entry's value; false (text
    // untouched) when the registry has no tag for the id or there is no value.
    bool GetValueString(ImiTagId id, std::string& text) const;

    // False when the position names no entry.
    bool RemoveAt(ImiMetadataPosition position);
    // Removes every entry with the id after start (all of them for IMI_NO_POSITION).
    void RemoveItems(ImiTagId id, ImiMetadataPosition start = IMI_NO_POSITION);
    void SetAllModified(bool modified);

private:
    using Iterator = std::list<CImiMetadataItem>::iterator;
    using ConstIterator = std::list<CImiMetadataItem>::const_iterator;

    CImiMetadataItem& Append(CImiMetadataItem&& item);
    // The entry of a position; end() when it names none.
    Iterator Find(ImiMetadataPosition position);
    ConstIterator Find(ImiMetadataPosition position) const;
    std::vector<std::pair<ImiMetadataPosition, Iterator>>::const_iterator
    FindIndex(ImiMetadataPosition position) const;
    Iterator Erase(Iterator it);

    std::list<CImiMetadataItem> m_items;
    // Position -> entry, in list order. Entries are only ever appended and
    // positions only grow, so the index stays sorted by position.
    std::vector<std::pair<ImiMetadataPosition, Iterator>> m_index;
    // Process-wide, so that a position never names an entry of another container either.
    static std::atomic<ImiMetadataPosition> s_nextPosition;
};

} // namespace IMILib
