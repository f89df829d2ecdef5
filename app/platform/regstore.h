// Our typed key/value store in place of the Windows registry.
//
// Keys form a tree below one root (the current user's, HKEY_CURRENT_USER);
// their names are separated by '\' and compared without regard to ASCII letter
// case, as the registry does. Every value keeps its type (REG_DWORD,
// REG_BINARY, REG_SZ, REG_EXPAND_SZ or any other number) and its raw bytes,
// and a key's values keep the order in which they were first written.
//
// The tree lives in memory and is written as a whole, atomically, to a
// REGEDIT4-like text file when a key is closed or flushed after a change
// ($XDG_CONFIG_HOME/Vantorne/Orvella.reg for the user's store). A file that
// cannot be read as a store is taken as empty and left in place until the
// next save, which keeps a copy of it beside the new file (".damaged").
//
// The API follows ATL's CRegKey; results are Windows error numbers. Stores
// and keys belong to the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace Platform {

using LONG = std::int32_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using REGSAM = std::uint32_t;

// Results (IMILib has some of these numbers as unsigned constants for its
// 0x8007xxxx results; qualify when both namespaces are in use).
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_BAD_PATHNAME = 161;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_KEY_DELETED = 1018;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// Access rights of an opened key.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Dispositions of CRegKey::Create.
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Limits: longer names and larger values are refused (ERROR_INVALID_PARAMETER).
constexpr std::size_t REG_MAX_KEY_NAME = 255; // one component of a key path
constexpr std::size_t REG_MAX_VALUE_NAME = 16383;
constexpr std::size_t REG_MAX_VALUE_SIZE = 1u << 20;
constexpr std::size_t REG_MAX_KEY_DEPTH = 64;
constexpr std::size_t REG_MAX_FILE_SIZE = 4u << 20;

// The predefined roots; only the current user's exists here.
enum class HKEY : std::uintptr_t {};
inline constexpr HKEY HKEY_CURRENT_USER = HKEY(0x80000001u);

struct RegKeyNode;

// One store: a tree of keys and the file that holds it.
class CRegStore {
public:
    // A store kept in filePath (loaded now when the file exists). An empty
    // path makes a store that lives in memory only and cannot be saved.
    explicit CRegStore(QString filePath);
    ~CRegStore();
    CRegStore(const CRegStore&) = delete;
    CRegStore& operator=(const CRegStore&) = delete;

    // The user's store behind HKEY_CURRENT_USER, made on first use at
    // DefaultFilePath().
    static std::shared_ptr<CRegStore> Default();
    // Forgets the user's store (unsaved changes are dropped); the next
    // Default() reads the file anew, from the location then current.
    static void ResetDefault();
    // GenericConfigLocation + "/Vantorne/Orvella.reg"; empty when there is no
    // configuration folder.
    static QString DefaultFilePath();

    const QString& FilePath() const { return m_filePath; }
    // The file existed but could not be read as a store.
    bool IsDamaged() const { return m_damaged; }
    // Changed since the last load or save.
    bool IsDirty() const { return m_dirty; }
    // Writes the store when it changed: ERROR_SUCCESS, or the failure (the
    // store stays changed, so a later flush tries again).
    LONG Flush();
    // Re-reads the file, dropping unsaved changes; open keys become deleted.
    void Reload();

    // The store's text as it would be written.
    std::string Serialize() const;

private:
    friend class CRegKey;
    void Load();
    void MarkDirty() { m_dirty = true; }

    QString m_filePath;
    std::shared_ptr<RegKeyNode> m_root;
    bool m_damaged = false;
    bool m_dirty = false;
};

class CRegKey {
public:
    CRegKey() = default;
    ~CRegKey();
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    CRegKey(CRegKey&& other) noexcept;
    CRegKey& operator=(CRegKey&& other) noexcept;

    // Opens the key, making it and every missing key on its path. keyName is
    // relative to the parent ('\'-separated); empty opens the parent itself.
    // A CRegKey parent needs KEY_CREATE_SUB_KEY.
    LONG Create(HKEY parent, std::string_view keyName, REGSAM sam = KEY_READ | KEY_WRITE,
                DWORD* disposition = nullptr);
    LONG Create(const CRegKey& parent, std::string_view keyName, REGSAM sam = KEY_READ | KEY_WRITE,
                DWORD* disposition = nullptr);
    LONG Create(const std::shared_ptr<CRegStore>& store, std::string_view keyName,
                REGSAM sam = KEY_READ | KEY_WRITE, DWORD* disposition = nullptr);
    // Opens an existing key: ERROR_FILE_NOT_FOUND when it does not exist.
    LONG Open(HKEY parent, std::string_view keyName, REGSAM sam = KEY_READ | KEY_WRITE);
    LONG Open(const CRegKey& parent, std::string_view keyName, REGSAM sam = KEY_READ | KEY_WRITE);
    LONG Open(const std::shared_ptr<CRegStore>& store, std::string_view keyName,
              REGSAM sam = KEY_READ | KEY_WRITE);
    // Writes the store when it changed, then closes the key; answers the
    // write's result (ERROR_SUCCESS when nothing was open or changed).
    LONG Close();
    // Writes the store when it changed.
    LONG Flush();
    bool IsOpen() const { return m_node != nullptr; }

    // Reads a value as the registry does: *bytes gives the buffer's size and
    // receives the value's size. data null: ERROR_SUCCESS with the size. Too
    // small a buffer: ERROR_MORE_DATA with the size, the buffer untouched.
    // type (optional) receives the type. A missing value: ERROR_FILE_NOT_FOUND.
    LONG QueryValue(std::string_view valueName, DWORD* type, void* data, ULONG* bytes) const;
    // ERROR_INVALID_DATA, value untouched, unless the value is a REG_DWORD of
    // four bytes.
    LONG QueryDWORDValue(std::string_view valueName, DWORD& value) const;
    // As QueryValue, but ERROR_INVALID_DATA (buffer and size untouched) unless
    // the value is a REG_BINARY.
    LONG QueryBinaryValue(std::string_view valueName, void* data, ULONG* bytes) const;
    // *chars gives the buffer's size in chars (bytes of UTF-8) and receives
    // the stored size with its terminating zero. buffer null: the size.
    // ERROR_INVALID_DATA unless the value is REG_SZ or REG_EXPAND_SZ ending in
    // a zero; ERROR_MORE_DATA (with the size) when it does not fit. On any
    // failure the buffer is untouched.
    LONG QueryStringValue(std::string_view valueName, char* buffer, ULONG* chars) const;
    // The same into a string (without the terminating zero).
    LONG QueryStringValue(std::string_view valueName, std::string& value) const;

    // Writes a value: a new name goes after the key's other values, an
    // existing one keeps its place. Needs KEY_SET_VALUE.
    LONG SetValue(std::string_view valueName, DWORD type, const void* data, ULONG bytes);
    LONG SetDWORDValue(std::string_view valueName, DWORD value);
    LONG SetBinaryValue(std::string_view valueName, const void* data, ULONG bytes);
    // Stores the text up to its first zero, with a terminating zero. type is
    // REG_SZ or REG_EXPAND_SZ.
    LONG SetStringValue(std::string_view valueName, std::string_view value, DWORD type = REG_SZ);
    LONG DeleteValue(std::string_view valueName);

    // Deletes a sub-key that has no sub-keys of its own (ERROR_ACCESS_DENIED
    // otherwise).
    LONG DeleteSubKey(std::string_view keyName);
    // Deletes a sub-key with everything below it.
    LONG RecurseDeleteKey(std::string_view keyName);

    // The name of the index-th sub-key or value, in their order;
    // ERROR_NO_MORE_ITEMS past the last one.
    LONG EnumKey(DWORD index, std::string& name) const;
    LONG EnumValue(DWORD index, std::string& name, DWORD* type = nullptr, ULONG* bytes = nullptr) const;
    // Numbers of sub-keys and values.
    LONG QueryInfo(DWORD* subKeys, DWORD* values) const;

private:
    LONG Attach(const std::shared_ptr<CRegStore>& store, const std::shared_ptr<RegKeyNode>& from,
                std::string_view keyName, REGSAM sam, bool create, DWORD* disposition);
    LONG CheckOpen(REGSAM need) const;

    std::shared_ptr<CRegStore> m_store;
    std::shared_ptr<RegKeyNode> m_node;
    REGSAM m_sam = 0;
};

} // namespace Platform
