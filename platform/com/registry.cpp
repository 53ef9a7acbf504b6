// The in-memory registry: three hives of keys, each key with its values and
// subkeys, reached through a table of open handles.
#include "com/registry.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "com/text.h"

namespace {

// Orders names without regard to case, so two spellings that differ only in case find the same map
// entry, for subkeys and values alike.
struct NoCaseLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    return com::CompareNoCase(a, b) < 0;
  }
};

struct Value {
  std::u16string name;  // as first set
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// One node of the tree. A parent's map and the open handles share ownership of it, so a key
// removed from the tree lives on until its last handle is closed.
struct Key {
  using Subkeys = std::map<std::u16string, std::shared_ptr<Key>, NoCaseLess>;

  // The subkey at `index` (which must lie below their count). Enumerations ask
  // for index 0, 1, 2, ...: the walk goes on from where the last one stopped, so
  // enumerating n subkeys costs n steps, not n^2.
  Subkeys::iterator SubkeyAt(size_t index) {
    // The walk only goes forward, so a smaller index starts over. After index 5, asking for 6
    // takes one step from the kept position, while asking for 2 takes two steps from the
    // beginning.
    if (!enumerated.valid || index < enumerated.index) {
      enumerated = {true, 0, subkeys.begin()};
    }
    enumerated.at = std::next(enumerated.at, static_cast<ptrdiff_t>(index - enumerated.index));
    enumerated.index = index;
    return enumerated.at;
  }
  // Every change to the subkeys moves the positions behind the indices.
  void SubkeysChanged() { enumerated.valid = false; }

  std::u16string name;
  Key* parent = nullptr;  // uncounted; null for a hive's root and for deleted keys
  bool deleted = false;
  Subkeys subkeys;
  std::map<std::u16string, Value, NoCaseLess> values;
  // `at` and `index` mean something only while `valid` is true. After an insertion the iterator
  // might still point at its key, but that key may have a different index.
  struct {
    bool valid = false;
    size_t index = 0;
    Subkeys::iterator at;
  } enumerated;  // where the last enumeration of the subkeys stopped
};

enum class Hive { ClassesRoot, CurrentUser, LocalMachine };
constexpr size_t kHiveCount = 3;

std::optional<Hive> PredefinedHive(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return Hive::ClassesRoot;
  if (key == HKEY_CURRENT_USER) return Hive::CurrentUser;
  if (key == HKEY_LOCAL_MACHINE) return Hive::LocalMachine;
  return std::nullopt;
}

// What a handle stands for. The shared pointer keeps the key's memory alive after a deletion, the
// hive selects the failure rules that apply, and `access` is what was asked for when the handle
// was made.
struct OpenKey {
  std::shared_ptr<Key> key;
  Hive hive;
  REGSAM access;
};

// A failure to inject: it hits operations of one kind, in one hive, on paths at or below `prefix`.
// Once `remaining` has counted down to 0 the rule stays in the list but no longer matches.
struct FailureRule {
  com::testing::RegistryOperation operation;
  Hive hive;
  std::u16string prefix;
  int remaining;  // negative: without end
  LONG error;
};

// The hive-relative path of a live key, its names joined by backslashes.
std::u16string PathOf(const Key& key) {
  std::vector<const Key*> chain;
  // The walk ends at the hive's root, which has no parent, so the root adds no name and its own
  // path is empty. A deleted key has lost its parent too, which is why callers resolve the handle
  // first.
  for (const Key* k = &key; k->parent; k = k->parent)
    chain.push_back(k);
  std::u16string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += u'\\';
    path += (*it)->name;
  }
  return path;
}

std::u16string Join(const std::u16string& base, std::u16string_view tail) {
  if (base.empty()) return std::u16string(tail);
  if (tail.empty()) return base;
  return base + u'\\' + std::u16string(tail);
}

bool IsAtOrBelow(std::u16string_view path, std::u16string_view prefix) {
  if (prefix.empty()) return true;
  if (path.size() < prefix.size()) return false;
  if (!com::EqualsNoCase(path.substr(0, prefix.size()), prefix)) return false;
  // The match must end at a name boundary: prefix "A\B" covers "A\B" and "A\B\C" but not "A\BC".
  return path.size() == prefix.size() || path[prefix.size()] == u'\\';
}

// Splits a subkey path into its names. A trailing backslash is allowed; a
// leading one or an empty name between two is not.
bool SplitPath(std::u16string_view path, std::vector<std::u16string_view>& names) {
  names.clear();
  // The empty path is valid and gives no names; it stands for the starting key itself. The names
  // are views into the caller's text, which must outlive them.
  if (path.empty()) return true;
  if (path.back() == u'\\') path.remove_suffix(1);
  if (path.empty()) return false;  // a lone backslash names nothing
  size_t start = 0;
  while (true) {
    const size_t end = path.find(u'\\', start);
    // At the last name `end` is npos, and substr cuts the oversized count to what is left. For
    // "A\B\" the trailing backslash is already gone and the names are "A" and "B"; "A\\B", with
    // two backslashes in a row, fails on its empty middle name.
    const std::u16string_view name = path.substr(start, end - start);
    if (name.empty()) return false;
    names.push_back(name);
    if (end == std::u16string_view::npos) return true;
    start = end + 1;
  }
}

// The text of a string value, without the terminating zero it is stored with.
std::u16string TextOf(const Value& value) {
  // The division drops an odd trailing byte: 7 stored bytes give 3 characters.
  std::u16string text(value.data.size() / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), value.data.data(), text.size() * sizeof(char16_t));
  // At most one zero is removed, and data stored without one is kept whole.
  if (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

// Detaches a key and everything below it. Open handles may still hold these keys, so the flag
// makes Resolve answer ERROR_KEY_DELETED for them, and the uncounted parent pointer is cleared
// because the parent may be freed first.
void MarkDeleted(Key& key) {
  key.deleted = true;
  key.parent = nullptr;
  for (auto& [name, subkey] : key.subkeys)
    MarkDeleted(*subkey);
  key.subkeys.clear();
  key.SubkeysChanged();
  key.values.clear();
}

// Holds the whole state behind one mutex. The public operations take the lock themselves, while
// the private helpers expect it to be held already; the mutex is not recursive, so no public
// operation may be called from inside another.
class Registry {
 public:
  static Registry& Instance() {
    // Never destroyed: libraries may still unregister from their static destructors.
    static Registry* registry = new Registry;
    return *registry;
  }

  // Walks the path from the parent key and makes each name that is missing. An empty path opens
  // the parent key once more under a new handle.
  LONG Create(HKEY parent, LPCWSTR subKey, REGSAM access, HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard guard(lock_);
    OpenKey from;
    std::vector<std::u16string_view> names;
    if (LONG error = Locate(parent, subKey, com::testing::RegistryOperation::Create, from, names);
        error != ERROR_SUCCESS) {
      return error;
    }
    std::shared_ptr<Key> key = from.key;
    // Becomes true when at least one name on the path had to be made, so creating "A\B" where only
    // "A" exists reports a new key.
    bool created = false;
    for (std::u16string_view name : names) {
      std::u16string text(name);
      auto found = key->subkeys.find(text);
      if (found == key->subkeys.end()) {
        // The right is that of the parent handle and is the same for the whole path, so a refusal
        // comes at the first missing name, before anything has been added.
        if (!(from.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        auto subkey = std::make_shared<Key>();
        subkey->name = text;
        // A raw pointer, since the parent already owns the child; a shared one here would form a
        // cycle and neither key would ever be freed.
        subkey->parent = key.get();
        found = key->subkeys.emplace(std::move(text), std::move(subkey)).first;
        key->SubkeysChanged();
        created = true;
      }
      key = found->second;
    }
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle({std::move(key), from.hive, access});
    return ERROR_SUCCESS;
  }

  LONG Open(HKEY parent, LPCWSTR subKey, REGSAM access, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard guard(lock_);
    OpenKey from;
    std::vector<std::u16string_view> names;
    // Injected failures are applied here, before the lookup, so opening a key that does not exist
    // can also meet a rule and use up one of its counts.
    if (LONG error = Locate(parent, subKey, com::testing::RegistryOperation::Open, from, names);
        error != ERROR_SUCCESS) {
      return error;
    }
    std::shared_ptr<Key> key = Walk(from.key, names);
    if (!key) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle({std::move(key), from.hive, access});
    return ERROR_SUCCESS;
  }

  LONG SetValue(HKEY handle, LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size) {
    if (!data && size > 0) return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(lock_);
    OpenKey open;
    if (LONG error = Resolve(handle, open, KEY_SET_VALUE); error != ERROR_SUCCESS) return error;
    if (LONG error = InjectedFailure(com::testing::RegistryOperation::SetValue, open.hive,
                                     PathOf(*open.key));
        error != ERROR_SUCCESS) {
      return error;
    }
    std::u16string name(com::View(valueName));
    Value& value = open.key->values[name];
    // A new entry has no name yet and takes this one. Setting "Path" and later "PATH" replaces the
    // data but keeps "Path"; the default value's name stays empty.
    if (value.name.empty()) value.name = std::move(name);
    value.type = type;
    value.data.assign(data, data + size);
    return ERROR_SUCCESS;
  }

  // Serves three uses: with a null `size` it reports only presence and type, with null `data` it
  // also gives the length in bytes, and with both it copies the data.
  LONG QueryValue(HKEY handle, LPCWSTR valueName, DWORD* type, BYTE* data, DWORD* size) {
    if (data && !size) return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(lock_);
    OpenKey open;
    if (LONG error = Resolve(handle, open, KEY_QUERY_VALUE); error != ERROR_SUCCESS) return error;
    const auto found = open.key->values.find(std::u16string(com::View(valueName)));
    if (found == open.key->values.end()) return ERROR_FILE_NOT_FOUND;
    const Value& value = found->second;
    if (type) *type = value.type;
    if (!size) return ERROR_SUCCESS;
    const auto needed = static_cast<DWORD>(value.data.size());
    // For a 10-byte value and room for 4, the buffer is left alone, the size becomes 10 and the
    // type has already been written, so the caller can enlarge the buffer and ask again.
    if (data && *size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (data && needed > 0) std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
  }

  LONG EnumKey(HKEY handle, DWORD index, LPWSTR name, DWORD* nameSize, LPWSTR klass,
               DWORD* klassSize, FILETIME* lastWriteTime) {
    if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(lock_);
    OpenKey open;
    if (LONG error = Resolve(handle, open, KEY_ENUMERATE_SUB_KEYS); error != ERROR_SUCCESS) {
      return error;
    }
    if (index >= open.key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    const std::u16string& found = open.key->SubkeyAt(index)->second->name;
    // The name needs room for its zero as well: a 3-character name needs a size of at least 4, and
    // 3 is reported back. When it does not fit, the caller's size stays unchanged and does not
    // tell how much is needed.
    if (*nameSize <= found.size()) return ERROR_MORE_DATA;
    std::memcpy(name, found.data(), found.size() * sizeof(char16_t));
    name[found.size()] = u'\0';
    *nameSize = static_cast<DWORD>(found.size());
    // Keys carry no class text and no write time here.
    if (klass && klassSize && *klassSize > 0) klass[0] = u'\0';
    if (klassSize) *klassSize = 0;
    if (lastWriteTime) *lastWriteTime = FILETIME{};
    return ERROR_SUCCESS;
  }

  LONG DeleteKey(HKEY handle, LPCWSTR subKey) {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(lock_);
    OpenKey from;
    if (LONG error = Resolve(handle, from); error != ERROR_SUCCESS) return error;
    std::vector<std::u16string_view> names;
    if (!SplitPath(subKey, names)) return ERROR_BAD_PATHNAME;
    // No names means that the handle's own key is to go, which needs the DELETE right on that
    // handle. For a key named below it no right is checked here.
    if (names.empty() && !(from.access & DELETE)) return ERROR_ACCESS_DENIED;
    std::shared_ptr<Key> key = Walk(from.key, names);
    if (!key) return ERROR_FILE_NOT_FOUND;
    if (!key->parent) return ERROR_ACCESS_DENIED;  // a hive itself cannot be deleted
    // Only a key without subkeys can be deleted; DeleteRegistryTree empties a key from below for
    // this reason. Values do not stand in the way.
    if (!key->subkeys.empty()) return ERROR_ACCESS_DENIED;
    // Comes after the other checks, so a deletion that would be refused anyway does not use up a
    // rule. The path must also be built before the key loses its parent.
    if (LONG error =
            InjectedFailure(com::testing::RegistryOperation::DeleteKey, from.hive, PathOf(*key));
        error != ERROR_SUCCESS) {
      return error;
    }
    // The erase drops the tree's share of the key and is given a reference to the key's own name;
    // the local shared pointer keeps both alive until MarkDeleted is done.
    key->parent->subkeys.erase(key->name);
    key->parent->SubkeysChanged();
    MarkDeleted(*key);
    return ERROR_SUCCESS;
  }

  LONG DeleteValue(HKEY handle, LPCWSTR valueName) {
    std::lock_guard guard(lock_);
    OpenKey open;
    if (LONG error = Resolve(handle, open, KEY_SET_VALUE); error != ERROR_SUCCESS) return error;
    if (LONG error = InjectedFailure(com::testing::RegistryOperation::DeleteValue, open.hive,
                                     PathOf(*open.key));
        error != ERROR_SUCCESS) {
      return error;
    }
    return open.key->values.erase(std::u16string(com::View(valueName))) ? ERROR_SUCCESS
                                                                        : ERROR_FILE_NOT_FOUND;
  }

  LONG Close(HKEY handle) {
    if (PredefinedHive(handle)) return ERROR_SUCCESS;
    std::lock_guard guard(lock_);
    // Works for handles of deleted keys too, since only the table is consulted. Erasing the entry
    // gives up the handle's share, which frees a deleted key when it was the last one.
    return handles_.erase(reinterpret_cast<uintptr_t>(handle)) ? ERROR_SUCCESS
                                                               : ERROR_INVALID_HANDLE;
  }

  void AddFailure(FailureRule rule) {
    std::lock_guard guard(lock_);
    failures_.push_back(std::move(rule));
  }

  void ClearFailures() {
    std::lock_guard guard(lock_);
    failures_.clear();
  }

  void ClearHive(Hive hive) {
    std::lock_guard guard(lock_);
    // The root itself is emptied but not marked deleted, because the predefined handles go on
    // resolving to it. Handles to keys below it answer ERROR_KEY_DELETED from now on.
    Key& root = *roots_[static_cast<size_t>(hive)];
    for (auto& [name, subkey] : root.subkeys)
      MarkDeleted(*subkey);
    root.subkeys.clear();
    root.SubkeysChanged();
    root.values.clear();
  }

  // Reads without handles and without injected failures, for inspection.
  template <class F>
  auto Inspect(Hive hive, std::u16string_view path, F&& read) {
    std::lock_guard guard(lock_);
    std::vector<std::u16string_view> names;
    std::shared_ptr<Key> key;
    if (SplitPath(path, names)) key = Walk(roots_[static_cast<size_t>(hive)], names);
    // `read` gets null for a malformed path or a missing key. It runs with the lock held, so it
    // must not call back into the registry, and it should return copies rather than pointers into
    // the tree.
    return read(key.get());
  }

 private:
  Registry() {
    for (auto& root : roots_)
      root = std::make_shared<Key>();
  }

  static std::u16string JoinNames(const std::vector<std::u16string_view>& names) {
    std::u16string path;
    for (std::u16string_view name : names) {
      if (!path.empty()) path += u'\\';
      path += name;
    }
    return path;
  }

  // The key of `parent` and the names of the path below it, for an operation
  // that opens or creates `subKey`; the path checked, injected failures applied.
  LONG Locate(HKEY parent, LPCWSTR subKey, com::testing::RegistryOperation operation, OpenKey& from,
              std::vector<std::u16string_view>& names) {
    if (LONG error = Resolve(parent, from); error != ERROR_SUCCESS) return error;
    if (!SplitPath(com::View(subKey), names)) return ERROR_BAD_PATHNAME;
    // The path is rebuilt from the key's own path and the split names, so a rule sees one form: a
    // handle to "A" with subkey "B\C\" is tested as "A\B\C".
    return InjectedFailure(operation, from.hive, Join(PathOf(*from.key), JoinNames(names)));
  }

  // The key behind a handle, checked for the access an operation needs.
  LONG Resolve(HKEY handle, OpenKey& out, REGSAM needed = 0) {
    // Predefined handles are not in the table; they lead straight to their root with full access
    // and cannot become invalid.
    if (auto hive = PredefinedHive(handle)) {
      out = {roots_[static_cast<size_t>(*hive)], *hive, KEY_ALL_ACCESS};
      return ERROR_SUCCESS;
    }
    const auto found = handles_.find(reinterpret_cast<uintptr_t>(handle));
    if (found == handles_.end()) return ERROR_INVALID_HANDLE;
    // Deletion is tested before access, so a handle to a deleted key gives ERROR_KEY_DELETED
    // whatever rights it has.
    if (found->second.key->deleted) return ERROR_KEY_DELETED;
    // All the needed bits must be present, not just one of them; the default of 0 passes for every
    // handle.
    if ((found->second.access & needed) != needed) return ERROR_ACCESS_DENIED;
    out = found->second;
    return ERROR_SUCCESS;
  }

  static std::shared_ptr<Key> Walk(std::shared_ptr<Key> key,
                                   const std::vector<std::u16string_view>& names) {
    for (std::u16string_view name : names) {
      const auto found = key->subkeys.find(std::u16string(name));
      if (found == key->subkeys.end()) return nullptr;
      key = found->second;
    }
    return key;
  }

  HKEY NewHandle(OpenKey open) {
    // The counter only moves up, so the first handle is 0x1004, the next 0x1008, and a closed
    // handle's number is not given to the next key opened.
    nextHandle_ += 4;  // never 0 and never one of the predefined values
    handles_.emplace(nextHandle_, std::move(open));
    return reinterpret_cast<HKEY>(nextHandle_);
  }

  LONG InjectedFailure(com::testing::RegistryOperation operation, Hive hive,
                       std::u16string_view path) {
    // The rules are tried in the order they were added and the first match decides, so only its
    // count goes down. A rule added with a count of 2 fails two operations, after which later
    // rules get their turn.
    for (FailureRule& rule : failures_) {
      if (rule.operation != operation || rule.hive != hive || rule.remaining == 0) continue;
      if (!IsAtOrBelow(path, rule.prefix)) continue;
      if (rule.remaining > 0) --rule.remaining;
      return rule.error;
    }
    return ERROR_SUCCESS;
  }

  std::mutex lock_;
  std::shared_ptr<Key> roots_[kHiveCount];
  std::unordered_map<uintptr_t, OpenKey> handles_;
  uintptr_t nextHandle_ = 0x1000;
  std::vector<FailureRule> failures_;
};

Hive HiveOf(HKEY hive) {
  if (auto found = PredefinedHive(hive)) return *found;
  return Hive::ClassesRoot;
}

void AppendUtf8(std::string& out, std::u16string_view text) {
  out += com::Utf16ToUtf8(text);
}

void DumpValue(std::string& out, const Value& value) {
  out += "  ";
  if (value.name.empty()) {
    out += '@';
  } else {
    AppendUtf8(out, value.name);
  }
  out += " = ";
  // String values are shown as text, a REG_DWORD as a number only if it holds exactly four bytes,
  // and everything else as its type number and bytes.
  if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) {
    out += '"';
    AppendUtf8(out, TextOf(value));
    out += '"';
  } else if (value.type == REG_DWORD && value.data.size() == sizeof(DWORD)) {
    DWORD number = 0;
    std::memcpy(&number, value.data.data(), sizeof number);
    char hex[16];
    std::snprintf(hex, sizeof hex, "dword:%08X", number);
    out += hex;
  } else {
    out += "hex(" + std::to_string(value.type) + "):";
    for (size_t i = 0; i < value.data.size(); ++i) {
      // Room for a comma, two digits and the zero. Only the first byte goes without a comma, so
      // the bytes 1 and 10 appear as "01,0A".
      char hex[4];
      std::snprintf(hex, sizeof hex, i ? ",%02X" : "%02X", value.data[i]);
      out += hex;
    }
  }
  out += '\n';
}

// Writes a key's path, then its values, then its subkeys depth first. The maps keep names sorted
// without regard to case, so the order of the dump does not depend on the order of creation. A
// hive's root has an empty path and gets no heading.
void DumpKey(std::string& out, const Key& key, const std::u16string& path) {
  if (!path.empty()) {
    AppendUtf8(out, path);
    out += '\n';
  }
  for (const auto& [name, value] : key.values)
    DumpValue(out, value);
  for (const auto& [name, subkey] : key.subkeys)
    DumpKey(out, *subkey, Join(path, subkey->name));
}

}  // namespace

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access,
                     const SECURITY_ATTRIBUTES*, PHKEY result, DWORD* disposition) {
  // The reserved, class, options and security arguments are accepted but have no effect.
  return Registry::Instance().Create(key, subKey, access, result, disposition);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
  return Registry::Instance().Open(key, subKey, access, result);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  return Registry::Instance().SetValue(key, valueName, type, data, size);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  return Registry::Instance().QueryValue(key, valueName, type, data, size);
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameSize, DWORD*, LPWSTR klass,
                   DWORD* klassSize, FILETIME* lastWriteTime) {
  return Registry::Instance().EnumKey(key, index, name, nameSize, klass, klassSize, lastWriteTime);
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  return Registry::Instance().DeleteKey(key, subKey);
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  return Registry::Instance().DeleteValue(key, valueName);
}

LONG RegCloseKey(HKEY key) {
  return Registry::Instance().Close(key);
}

namespace com::testing {

void FailRegistry(RegistryOperation operation, HKEY hive, std::u16string_view pathPrefix, int count,
                  LONG error) {
  std::u16string prefix(pathPrefix);
  // IsAtOrBelow expects the separator right after the prefix. With "A\" left as it is, the path
  // "A\B" would be tested at its "B" and would not match.
  while (!prefix.empty() && prefix.back() == u'\\')
    prefix.pop_back();
  Registry::Instance().AddFailure({operation, HiveOf(hive), std::move(prefix), count, error});
}

void ClearRegistryFailures() {
  Registry::Instance().ClearFailures();
}

void ClearRegistryHive(HKEY hive) {
  if (PredefinedHive(hive)) Registry::Instance().ClearHive(HiveOf(hive));
}

void ResetRegistry() {
  ClearRegistryFailures();
  for (HKEY hive : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    ClearRegistryHive(hive);
  }
}

bool RegistryKeyExists(HKEY hive, std::u16string_view path) {
  if (!PredefinedHive(hive)) return false;
  return Registry::Instance().Inspect(HiveOf(hive), path,
                                      [](const Key* key) { return key != nullptr; });
}

std::optional<std::u16string> RegistryString(HKEY hive, std::u16string_view path,
                                             std::u16string_view valueName) {
  if (!PredefinedHive(hive)) return std::nullopt;
  return Registry::Instance().Inspect(
      HiveOf(hive), path, [&](const Key* key) -> std::optional<std::u16string> {
        if (!key) return std::nullopt;
        const auto found = key->values.find(std::u16string(valueName));
        // A value of another type, REG_EXPAND_SZ included, counts as absent, whereas an empty
        // REG_SZ gives an empty string.
        if (found == key->values.end() || found->second.type != REG_SZ) return std::nullopt;
        return TextOf(found->second);
      });
}

std::string DumpRegistry(HKEY hive, std::u16string_view path) {
  if (!PredefinedHive(hive)) return {};
  return Registry::Instance().Inspect(HiveOf(hive), path, [&](const Key* key) {
    std::string out;
    if (key) DumpKey(out, *key, std::u16string(path));
    return out;
  });
}

}  // namespace com::testing

namespace com {

std::optional<std::u16string> ReadRegistryText(HKEY root, std::u16string_view path,
                                               std::u16string_view valueName) {
  HKEY key = nullptr;
  const std::u16string subKey(path);
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::u16string name(valueName);
  std::optional<std::u16string> text;
  DWORD type = REG_NONE;
  DWORD size = 0;
  // The first query asks only for the type and the length in bytes, so that the buffer can be
  // sized before the second one fetches the data.
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    Value value;
    value.data.resize(size);
    // The lock is not held between the two queries, so the value may have changed: the type is
    // tested again, a value that has grown gives no text, and one that has shrunk is trimmed to
    // the new size below.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, value.data.data(), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      value.data.resize(size);
      text = TextOf(value);
    }
  }
  RegCloseKey(key);
  return text;
}

LONG WriteRegistryText(HKEY key, LPCWSTR valueName, std::u16string_view text) {
  // A view need not end in a zero, but the stored value must include one. The copy supplies it and
  // the size counts it in bytes: "abc" is stored as 8 bytes and the empty text as 2.
  const std::u16string data(text);
  return RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(char16_t)));
}

// Deletes a key with everything below it, deepest keys first. It stops at the first error, and
// what was deleted before that stays deleted.
LONG DeleteRegistryTree(HKEY root, std::u16string_view path) {
  HKEY key = nullptr;
  const std::u16string subKey(path);
  LONG error = RegOpenKeyExW(root, subKey.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (error != ERROR_SUCCESS) return error;
  // Always the first subkey: each deletion moves the next one up.
  std::u16string name(MaxKeyNameLength + 1, u'\0');
  while (true) {
    // Set again on each round, because a successful enumeration replaces it with the length of the
    // name it found.
    DWORD size = static_cast<DWORD>(name.size());
    error = RegEnumKeyExW(key, 0, name.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (error == ERROR_NO_MORE_ITEMS) break;
    if (error == ERROR_MORE_DATA) {  // a name longer than keys are usually given
      name.resize(name.size() * 2);
      continue;
    }
    if (error == ERROR_SUCCESS)
      error = DeleteRegistryTree(key, std::u16string_view(name.data(), size));
    if (error != ERROR_SUCCESS) {
      RegCloseKey(key);
      return error;
    }
  }
  // The empty path names the open key itself, which has no subkeys left by now. For a hive's root
  // this answers ERROR_ACCESS_DENIED, although its subkeys are already gone.
  error = RegDeleteKeyW(key, u"");
  RegCloseKey(key);
  return error;
}

}  // namespace com
