// SharedName: a name kept once for every holder of it.
//
// Every element of a class caches its attributes' values under the same few
// names; a load of a million elements would otherwise keep a million copies
// of each. A SharedName is a counted handle on one immutable copy in a table
// of the process; the copy goes when its last handle does. Handles are made
// and let go of under the table's lock, so elements of different threads may
// share a name.
#pragma once

#include <string_view>

namespace orvo {

class SharedName {
 public:
  // The handle on the copy of `text`, made when none is kept; raises
  // std::bad_alloc when it cannot be made.
  static SharedName Of(std::u16string_view text);
  // No name: an empty view, for a place kept before a name is put in it.
  SharedName() noexcept : entry_(nullptr) {}

  SharedName(const SharedName& other);
  SharedName& operator=(const SharedName& other);
  SharedName(SharedName&& other) noexcept : entry_(other.entry_) { other.entry_ = nullptr; }
  SharedName& operator=(SharedName&& other) noexcept;
  ~SharedName() { Release(); }

  std::u16string_view View() const;

  struct Entry;

 private:
  explicit SharedName(Entry* entry) : entry_(entry) {}
  void Release() noexcept;

  Entry* entry_;  // null for no name, as made or once moved from
};

}  // namespace orvo
