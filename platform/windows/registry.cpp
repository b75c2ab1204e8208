/*
 * Reads, writes, creates, deletes and watches values under HKEY_LOCAL_MACHINE. The public
 * overloads turn numbers and texts into raw bytes and back around Query and Set, each of which
 * opens the key for the one right that it needs and closes it again. A RegistryWatch instead keeps
 * its key open for as long as it lives. Errors travel back as the status of the first call that
 * failed, and a failed read leaves the caller's value as it was.
 */
#include "platform/registry.h"

#include "platform/windows/win32.h"

namespace trv::os {
namespace {

REGSAM ViewFlag(RegistryView view) {
    // Without a view the flag is 0, and the system picks the view that fits the bitness of the
    // process.
    return view == RegistryView::Bits32 ? KEY_WOW64_32KEY : view == RegistryView::Bits64 ? KEY_WOW64_64KEY : 0;
}

RegistryStatus Open(RegistryPath key, REGSAM access, RegistryKey& opened) {
    const LONG error = RegOpenKeyExW(HKEY_LOCAL_MACHINE, ToWide(key.path).c_str(), 0,
                                     access | ViewFlag(key.view), opened.Put());
    return {error, error == 0};
}

// The stored type is not looked at: whatever fits is taken.
RegistryStatus Query(RegistryPath key, std::string_view name, void* data, DWORD& size) {
    RegistryKey opened;
    if (const RegistryStatus status = Open(key, KEY_QUERY_VALUE, opened); !status)
        return status;
    return {RegQueryValueExW(opened.Get(), ToWide(name).c_str(), nullptr, nullptr, static_cast<BYTE*>(data),
                             &size)};
}

template <class Number>
RegistryStatus QueryNumber(RegistryPath key, std::string_view name, Number& value) {
    // The read goes into a copy, so that a failure cannot leave half a number in the caller's
    // value. A stored value shorter than the number replaces just its first bytes, and the others
    // keep what the caller passed in; a longer one fails.
    Number read = value;
    DWORD size = sizeof read;
    const RegistryStatus status = Query(key, name, &read, size);
    if (status)
        value = read;
    return status;
}

/// The stored units without the last, which in well-formed data is the terminator.
RegistryStatus QueryUnits(RegistryPath key, std::string_view name, size_t maxBytes, std::u16string& units) {
    // One unit more than the system may fill: 10 bytes allowed give 6 units, of which the last
    // stays zero.
    units.assign(maxBytes / sizeof(char16_t) + 1, u'\0');
    auto size = static_cast<DWORD>(maxBytes);
    const RegistryStatus status = Query(key, name, units.data(), size);
    // The call has set the size to the bytes stored: "abc" with its terminator is 8 bytes, so 4 -
    // 1 = 3 units remain. A failure, or less than one unit, gives an empty text.
    units.resize(status && size >= sizeof(char16_t) ? size / sizeof(char16_t) - 1 : 0);
    return status;
}

RegistryStatus Set(RegistryPath key, std::string_view name, DWORD type, const void* data, size_t size) {
    RegistryKey opened;
    if (const RegistryStatus status = Open(key, KEY_SET_VALUE, opened); !status)
        return status;
    return {RegSetValueExW(opened.Get(), ToWide(name).c_str(), 0, type, static_cast<const BYTE*>(data),
                           static_cast<DWORD>(size))};
}

RegistryStatus SetUnits(RegistryPath key, std::string_view name, DWORD type, const std::u16string& units) {
    // The size is in bytes and includes the terminator, which c_str() provides: "abc" is stored as
    // 8 bytes.
    return Set(key, name, type, units.c_str(), (units.size() + 1) * sizeof(char16_t));
}

}  // namespace

RegistryStatus ReadRegistry(RegistryPath key, std::string_view name, uint32_t& value) {
    return QueryNumber(key, name, value);
}

RegistryStatus ReadRegistry(RegistryPath key, std::string_view name, uint64_t& value) {
    return QueryNumber(key, name, value);
}

RegistryStatus ReadRegistry(RegistryPath key, std::string_view name, std::u16string& value, size_t maxBytes) {
    std::u16string units;
    const RegistryStatus status = QueryUnits(key, name, maxBytes, units);
    // Ends at the first null, so that nothing behind an earlier terminator gets into the text.
    if (status)
        value = units.substr(0, units.find(u'\0'));
    return status;
}

RegistryStatus ReadRegistry(RegistryPath key, std::string_view name, std::vector<std::u16string>& value,
                            size_t maxBytes) {
    std::u16string units;
    const RegistryStatus status = QueryUnits(key, name, maxBytes, units);
    if (!status)
        return status;
    value.clear();
    // Stored as a, 0, b, 0, 0, the list arrives here without its last null, and each remaining
    // null ends one text: "a" and "b". Units after the last null are left out.
    for (size_t start = 0, end; (end = units.find(u'\0', start)) != units.npos; start = end + 1)
        value.push_back(units.substr(start, end - start));
    return status;
}

RegistryStatus WriteRegistry(RegistryPath key, std::string_view name, uint32_t value) {
    return Set(key, name, REG_DWORD, &value, sizeof value);
}

RegistryStatus WriteRegistry(RegistryPath key, std::string_view name, uint64_t value) {
    return Set(key, name, REG_QWORD, &value, sizeof value);
}

RegistryStatus WriteRegistry(RegistryPath key, std::string_view name, std::u16string_view value) {
    return SetUnits(key, name, REG_SZ, std::u16string{value});
}

RegistryStatus WriteRegistry(RegistryPath key, std::string_view name,
                             const std::vector<std::u16string>& value) {
    std::u16string units;
    // Each text brings its own terminator, and SetUnits adds the one that ends the list. An empty
    // list is stored as that single null.
    for (const auto& text : value)
        units += text + u'\0';
    return SetUnits(key, name, REG_MULTI_SZ, units);
}

RegistryStatus CreateRegistryKey(RegistryPath key) {
    RegistryKey created;
    // Opens the key if it exists, which is a success too, and creates missing keys above it. The
    // handle is closed on return, so the least access is enough.
    const LONG error = RegCreateKeyExW(HKEY_LOCAL_MACHINE, ToWide(key.path).c_str(), 0, nullptr, 0,
                                       KEY_QUERY_VALUE | ViewFlag(key.view), nullptr, created.Put(), nullptr);
    return {error, error == 0};
}

RegistryStatus DeleteRegistryValue(RegistryPath key, std::string_view name) {
    RegistryKey opened;
    if (const RegistryStatus status = Open(key, KEY_SET_VALUE, opened); !status)
        return status;
    return {RegDeleteValueW(opened.Get(), ToWide(name).c_str())};
}

struct RegistryWatch::Native {
    // Borrowed from the caller's Event, which has to outlive the watch.
    HANDLE changed;
    RegistryKey key;
    RegistryStatus opened;
};

RegistryWatch::RegistryWatch(RegistryPath key, Event& changed) : m_native(std::make_unique<Native>()) {
    m_native->changed = changed.GetNative().handle.Get();
    // A constructor has no result, so the outcome is kept for Opened and Arm to return.
    m_native->opened = Open(key, KEY_NOTIFY, m_native->key);
}

RegistryWatch::~RegistryWatch() = default;

RegistryStatus RegistryWatch::Opened() const {
    return m_native->opened;
}

// Asks for one notification and returns at once. The watcher has to arm again after each change,
// and before reading the values, or a change between the two would go unnoticed. The event is also
// set when the thread that armed it ends, or when the key is closed.
RegistryStatus RegistryWatch::Arm() {
    if (!m_native->opened)
        return m_native->opened;
    // The values of this key alone: a change below it is none of its watchers' business.
    return {RegNotifyChangeKeyValue(m_native->key.Get(), FALSE, REG_NOTIFY_CHANGE_LAST_SET, m_native->changed,
                                    TRUE)};
}

}  // namespace trv::os
