// String tables of modules, and resource-only modules made from a table.
#include "com/resources.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "com/module_handles.h"
#include "com/text.h"

namespace {

using StringTable = std::map<UINT, std::u16string>;

// The identity behind a resource module's handle.
struct ResourceModule {
  char unused;
};

// One mutex guards both maps, and each method takes it once. It is not recursive, so a method that
// calls another one while holding it would deadlock.
class Resources {
 public:
  static Resources& Instance() {
    static Resources* resources = new Resources;  // outlives static destruction
    return *resources;
  }

  void SetTable(HMODULE module, StringTable table) {
    std::lock_guard guard(lock_);
    // Replaces any earlier table of the module as a whole; the entries are not merged.
    tables_[module] = std::move(table);
  }

  void RemoveTable(HMODULE module) {
    std::lock_guard guard(lock_);
    tables_.erase(module);
  }

  // Calls `use` with the text of string `id` of `module` (null when there is none),
  // under the lock that keeps it alive.
  template <class F>
  auto WithString(HMODULE module, UINT id, F&& use) {
    // The lock is held until `use` returns, so `use` must not call back into this object.
    std::lock_guard guard(lock_);
    const std::u16string* text = nullptr;
    if (auto table = tables_.find(module); table != tables_.end()) {
      if (auto found = table->second.find(id); found != table->second.end()) {
        text = &found->second;
      }
    }
    return use(text);
  }

  HMODULE AddResourceModule(StringTable table) {
    auto owner = std::make_unique<ResourceModule>();
    // The heap object's address serves as the handle. Moving the unique_ptr into the map leaves
    // that address unchanged, and it stays unique for as long as the map owns the object.
    const auto module = reinterpret_cast<HMODULE>(owner.get());
    std::lock_guard guard(lock_);
    tables_[module] = std::move(table);
    resourceModules_.emplace(module, std::move(owner));
    return module;
  }

  bool ReleaseResourceModule(HMODULE module) {
    std::lock_guard guard(lock_);
    // Erasing nothing means the handle did not come from AddResourceModule, so a table registered
    // for an ordinary module is left alone.
    if (!resourceModules_.erase(module)) return false;
    tables_.erase(module);
    return true;
  }

  bool IsResourceModule(HMODULE module) {
    std::lock_guard guard(lock_);
    return resourceModules_.count(module) != 0;
  }

 private:
  std::mutex lock_;
  std::unordered_map<HMODULE, StringTable> tables_;
  std::unordered_map<HMODULE, std::unique_ptr<ResourceModule>> resourceModules_;
};

// The table of `entries`; false for a null text or an id listed twice.
bool MakeTable(const std::vector<com::StringResource>& entries, StringTable& table) {
  for (const com::StringResource& entry : entries) {
    if (!entry.text) return false;
    // emplace refuses an id already present. The table may then be partly filled, and the callers
    // discard it.
    if (!table.emplace(entry.id, std::u16string(entry.text)).second) return false;
  }
  return true;
}

}  // namespace

namespace com {

bool RegisterStringTable(HMODULE module, const std::vector<StringResource>& entries) {
  StringTable table;
  // Entries are checked before the shared state is touched, so a failed call leaves the earlier
  // table in place.
  if (!module || !MakeTable(entries, table)) return false;
  Resources::Instance().SetTable(module, std::move(table));
  return true;
}

void RevokeStringTable(HMODULE module) {
  Resources::Instance().RemoveTable(module);
}

std::u16string LoadResourceString(HMODULE module, UINT id) {
  if (!module) module = detail::MainProgramModule();
  // Copies the text while the lock is held. A missing id and an empty text both give an empty
  // string.
  return Resources::Instance().WithString(
      module, id, [](const std::u16string* text) { return text ? *text : std::u16string(); });
}

HMODULE CreateResourceModule(const std::vector<StringResource>& entries) {
  StringTable table;
  if (!MakeTable(entries, table)) return nullptr;
  return Resources::Instance().AddResourceModule(std::move(table));
}

namespace detail {

bool ReleaseResourceModule(HMODULE module) {
  return module && Resources::Instance().ReleaseResourceModule(module);
}

bool IsResourceModule(HMODULE module) {
  return module && Resources::Instance().IsResourceModule(module);
}

}  // namespace detail
}  // namespace com

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
  if (!buffer || size < 0) return 0;
  if (!module) module = com::detail::MainProgramModule();
  return Resources::Instance().WithString(module, id, [&](const std::u16string* text) -> int {
    if (size == 0) {
      // The buffer argument is really the address of a pointer to receive the text.
      const char16_t* pointer = text ? text->c_str() : nullptr;
      // Copies the pointer's own bytes, not the text. It points into the stored table, so it is
      // good only until that table is replaced or removed.
      std::memcpy(buffer, &pointer, sizeof pointer);
      return text ? static_cast<int>(text->size()) : 0;
    }
    // `size` is at least 1 here, so the subtraction cannot wrap. With room for 5, a text of 9
    // characters is cut to 4, the zero goes to index 4 and the answer is 4.
    const size_t count = text ? std::min(text->size(), static_cast<size_t>(size) - 1) : 0;
    if (count > 0) std::memcpy(buffer, text->data(), count * sizeof(char16_t));
    buffer[count] = u'\0';
    return static_cast<int>(count);
  });
}
