#include "elements/shared_name.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace orvo {

struct SharedName::Entry {
  std::u16string text;
  size_t holders = 0;  // counted under the table's lock
};

namespace {

// The table of kept names, by their text (a view into the entry's own copy).
struct NameTable {
  std::mutex lock;
  std::unordered_map<std::u16string_view, std::unique_ptr<SharedName::Entry>> entries;
};

NameTable& Names() {
  // Never destroyed: elements let go of their names during the process's exit.
  static NameTable* const table = new NameTable;
  return *table;
}

}  // namespace

SharedName SharedName::Of(std::u16string_view text) {
  NameTable& names = Names();
  std::lock_guard<std::mutex> guard(names.lock);
  auto found = names.entries.find(text);
  if (found == names.entries.end()) {
    auto entry = std::make_unique<Entry>();
    entry->text.assign(text);
    const std::u16string_view key = entry->text;
    found = names.entries.emplace(key, std::move(entry)).first;
  }
  ++found->second->holders;
  return SharedName(found->second.get());
}

SharedName::SharedName(const SharedName& other) : entry_(other.entry_) {
  if (!entry_) return;
  std::lock_guard<std::mutex> guard(Names().lock);
  ++entry_->holders;
}

SharedName& SharedName::operator=(const SharedName& other) {
  if (this != &other) {
    SharedName copy(other);
    *this = std::move(copy);
  }
  return *this;
}

SharedName& SharedName::operator=(SharedName&& other) noexcept {
  if (this != &other) {
    Release();
    entry_ = other.entry_;
    other.entry_ = nullptr;
  }
  return *this;
}

std::u16string_view SharedName::View() const {
  return entry_ ? std::u16string_view(entry_->text) : std::u16string_view();
}

void SharedName::Release() noexcept {
  if (!entry_) return;
  NameTable& names = Names();
  std::lock_guard<std::mutex> guard(names.lock);
  // Erased through its position: the key is a view of the text the erase frees.
  if (--entry_->holders == 0) names.entries.erase(names.entries.find(entry_->text));
  entry_ = nullptr;
}

}  // namespace orvo
