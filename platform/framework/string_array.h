// StringArray: an ordered list of texts.
#pragma once

#include <utility>
#include <vector>

#include "framework/string.h"

class StringArray {
 public:
  void Append(String text) { items_.push_back(std::move(text)); }
  int GetCount() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  // The text at `index`, which must lie in [0, GetCount()).
  const String& operator[](int index) const { return items_[static_cast<size_t>(index)]; }
  String& operator[](int index) { return items_[static_cast<size_t>(index)]; }
  void Clear() { items_.clear(); }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<String> items_;
};
