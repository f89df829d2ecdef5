// The table of 35 mm equivalence factors by camera maker and model, and its
// XML file "efl.xml".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "imilib/imifilereplace.h"

// One row: 35 mm equivalent focal length = factor x focal length; 0 means
// that no factor is known.
struct EflEntry {
    std::string maker;
    std::string model;
    double factor = 0;
    // Elements of the row that the table does not know, as XML, written back
    // after the row's own fields: another program's additions stay.
    std::vector<std::string> other;

    bool operator==(const EflEntry&) const = default;
};

// The rows in insertion order. Out-of-range indexes answer null or false.
class EflEntryArray {
public:
    std::size_t GetCount() const { return m_rows.size(); }
    bool IsEmpty() const { return m_rows.empty(); }
    EflEntry* GetAt(std::size_t index) { return index < m_rows.size() ? &m_rows[index] : nullptr; }
    const EflEntry* GetAt(std::size_t index) const
    {
        return index < m_rows.size() ? &m_rows[index] : nullptr;
    }
    void Add(EflEntry row) { m_rows.push_back(std::move(row)); }
    bool RemoveAt(std::size_t index);
    void RemoveAll() { m_rows.clear(); }

    std::vector<EflEntry>::iterator begin() { return m_rows.begin(); }
    std::vector<EflEntry>::iterator end() { return m_rows.end(); }
    std::vector<EflEntry>::const_iterator begin() const { return m_rows.begin(); }
    std::vector<EflEntry>::const_iterator end() const { return m_rows.end(); }

    bool operator==(const EflEntryArray&) const = default;

private:
    std::vector<EflEntry> m_rows;
};

// The factor table together with the camera of the image opened last.
//
// Maker and model texts are kept as the XML file can carry them (valid UTF-8,
// bytes that are not read as Windows-1252, forbidden control characters
// replaced): rows are stored in that form and FindItem compares in it, so a
// camera whose EXIF text is not UTF-8 finds its row again after the table went
// through the file. Rows are never merged: duplicates stay, FindItem answers
// the first. Factors are always finite numbers.
class CEflTable {
public:
    // The file's name in the program's data folder.
    static constexpr const char* kFileName = "efl.xml";
    // GenericDataLocation + "/Vantorne/Orvella/efl.xml" (local file-name
    // encoding); empty when there is no data folder.
    static std::string DefaultFilePath();

    const std::string& GetMaker() const { return m_maker; }
    const std::string& GetModel() const { return m_model; }
    void SetCamera(const std::string& maker, const std::string& model);

    EflEntryArray& GetItems() { return m_items; }
    const EflEntryArray& GetItems() const { return m_items; }
    std::size_t GetCount() const { return m_items.GetCount(); }

    // Appends a row; false (nothing appended) when the factor is not finite.
    bool AddItem(const std::string& maker, const std::string& model, double factor);
    bool Add(const EflEntry& row);
    // Changes a row's factor; false for a bad index or a factor that is not finite.
    bool SetFactor(std::size_t index, double factor);
    // Index of the first row whose maker and model equal these texts exactly
    // (letter case counts); -1 when there is none.
    int FindItem(const std::string& maker, const std::string& model) const;

    // The frame's step for every image whose metadata it read: the camera
    // becomes the current one; when maker and model are both known, an unknown
    // pair gets a new row with factor 0, and a known pair answers its row (the
    // caller applies the row's factor to the image). Null when there is
    // nothing to apply. The row stays valid until the table changes.
    const EflEntry* RecordCamera(const std::string& maker, const std::string& model);

    // The root element of the file.
    static constexpr const char* kRootElement = "efls";

    // Empties the rows (the current camera stays) and reads the file: 1 when
    // it was parsed, 0 when it could not be read or parsed (the table then
    // stays empty). The rows are read whatever the root element's name;
    // rootName, when given, receives it. A row needs a maker and a model
    // element; its model may be empty. Elements the table does not know are
    // kept for the save.
    int LoadXml(const std::string& path, std::string* rootName = nullptr);
    // Writes the rows to the file; false when the file could not be written
    // (the old file is then untouched), with the reason in problem.
    bool SaveXml(const std::string& path, std::string* problem = nullptr) const;

    // The root's elements that are no rows, as XML, written after the rows.
    const std::vector<std::string>& GetOtherElements() const { return m_other; }
    void SetOtherElements(std::vector<std::string> other) { m_other = std::move(other); }

private:
    std::string m_maker;
    std::string m_model;
    EflEntryArray m_items;
    std::vector<std::string> m_other;
};

// efl.xml between the frame's start and close. The table is written back only
// when there is something to save: rows changed since the file was read (a
// camera met, a factor set), or, for a file that could not be read, a change
// the user made in the options. A file that could not be read is kept as
// "efl.xml.damaged" before anything is written over it.
//
// Several windows of the program may share the file, each saving at its own
// close: a file that another one wrote since it was read is read again, and
// only this window's changes go into it (cameras met, factors set, rows the
// user deleted); a table the user imported in the options replaces it whole.
class CEflTableFile {
public:
    enum class State {
        Missing,    // no file (or no data folder): the table starts empty
        Read,       // the file was read
        Unreadable, // the file is there but cannot be read or parsed
    };

    // Reads the table from path (empty: nothing is read).
    void Load(CEflTable& table, const std::string& path);
    State GetState() const { return m_state; }

    // The user committed the options dialog; before holds the table's rows as
    // they were when it opened, imported tells that the user imported a whole
    // table there. Only a real change counts.
    void NoteUserChange(const EflEntryArray& before, const CEflTable& table, bool imported = false);
    // There is something to write.
    bool NeedsSave(const CEflTable& table) const;
    // Writes the table when NeedsSave says so (merged into what another
    // window wrote meanwhile; the table's rows become what was written): true
    // when there was nothing to write or it was written, else false with the
    // reason in problem. An unreadable file that cannot be kept aside is never
    // written over.
    bool Save(CEflTable& table, const std::string& path, std::string* problem = nullptr);

    // The name an unreadable file is kept under.
    static std::string DamagedPath(const std::string& path) { return path + ".damaged"; }

private:
    State m_state = State::Missing;
    EflEntryArray m_saved;              // the rows as the file holds them
    IMILib::ImiFileIdentity m_identity; // the file those rows were read from or written to
    bool m_userChanged = false;
    bool m_imported = false; // the user's own table replaces the file's
};

// The factor as efl.xml stores it: six decimals, C locale ("1.500000").
std::string FormatEflFactor(double factor);
// Reads a factor as "%lf" would, in the C locale: leading white space, then a
// number, anything after it ignored; a decimal comma ("1,7", as a German
// user types it) counts as the point. False (factor untouched) when the text
// does not begin with a finite number.
bool ParseEflFactor(const std::string& text, double& factor);
