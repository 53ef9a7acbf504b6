#include "elements/shared_name.h"

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "com/text.h"

namespace orvo {

struct SharedName::Entry {
  std::u16string text;
  size_t holders = 0;  // counted under the table's lock
};

namespace {

// The table of kept names, by their text (a view into the entry's own copy).
// Its lock lives in static storage and is never destroyed, so that a name let
// go of during the process's exit still finds it; the map is made with the
// first name and freed with the last, so that nothing stays behind once every
// element is gone (also when the library is unloaded).
using EntryMap = std::unordered_map<std::u16string_view, std::unique_ptr<SharedName::Entry>>;

struct NameTable {
  std::mutex* lock;
  EntryMap* entries = nullptr;
  // The entries last handed out: a load keeps the same few names on every
  // element, one after the other, so most handles are made without a lookup.
  SharedName::Entry* recent[4] = {};
  size_t nextRecent = 0;

  SharedName::Entry* Recent(std::u16string_view text) const {
    for (SharedName::Entry* entry : recent) {
      if (entry && com::SameText(entry->text, text)) return entry;
    }
    return nullptr;
  }
  void Remember(SharedName::Entry* entry) {
    recent[nextRecent] = entry;
    nextRecent = (nextRecent + 1) % std::size(recent);
  }
  void Forget(const SharedName::Entry* entry) {
    for (SharedName::Entry*& kept : recent) {
      if (kept == entry) kept = nullptr;
    }
  }
};

NameTable& Names() {
  alignas(std::mutex) static unsigned char lockStorage[sizeof(std::mutex)];
  static NameTable table{new (lockStorage) std::mutex};
  return table;
}

}  // namespace

SharedName SharedName::Of(std::u16string_view text) {
  NameTable& names = Names();
  std::lock_guard<std::mutex> guard(*names.lock);
  if (Entry* recent = names.Recent(text)) {
    ++recent->holders;
    return SharedName(recent);
  }
  if (!names.entries) names.entries = new EntryMap;
  auto found = names.entries->find(text);
  if (found == names.entries->end()) {
    auto entry = std::make_unique<Entry>();
    entry->text.assign(text);
    const std::u16string_view key = entry->text;
    found = names.entries->emplace(key, std::move(entry)).first;
  }
  Entry* entry = found->second.get();
  names.Remember(entry);
  ++entry->holders;
  return SharedName(entry);
}

SharedName::SharedName(const SharedName& other) : entry_(other.entry_) {
  if (!entry_) return;
  std::lock_guard<std::mutex> guard(*Names().lock);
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
  std::lock_guard<std::mutex> guard(*names.lock);
  // Erased through its position: the key is a view of the text the erase frees.
  if (--entry_->holders == 0) {
    names.Forget(entry_);
    names.entries->erase(names.entries->find(entry_->text));
    if (names.entries->empty()) {
      delete names.entries;
      names.entries = nullptr;
    }
  }
  entry_ = nullptr;
}

}  // namespace orvo
