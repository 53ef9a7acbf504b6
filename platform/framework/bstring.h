// BString: the owner of one BSTR.
//
// Unlike the BSTR functions, which read a null BSTR as the empty text, BString
// keeps null and empty apart where it compares: a null BString equals only a
// null BString, and differs from the empty text. This lets it key a table in
// which a null name and the empty name are two entries.
#pragma once

#include <string_view>
#include <utility>

#include "com/bstr.h"
#include "com/types.h"

class BString {
 public:
  BString() = default;
  // Copies the text (up to its zero); null stays null.
  explicit BString(const OLECHAR* text);
  // Copies the text; it is never null, even when empty.
  explicit BString(std::u16string_view text);
  // Copies keep null as null. Copying raises std::bad_alloc when out of memory.
  BString(const BString& other);
  BString(BString&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  ~BString() { SysFreeString(text_); }
  BString& operator=(const BString& other);
  BString& operator=(BString&& other) noexcept;

  BSTR Get() const { return text_; }
  bool IsNull() const { return text_ == nullptr; }
  UINT Length() const { return SysStringLen(text_); }
  // The whole text by its length prefix; null gives the empty view.
  std::u16string_view View() const { return {text_, SysStringLen(text_)}; }

  // Frees the text and becomes null.
  void Reset();
  // Frees the text and adopts `text`, which the caller owned.
  void Attach(BSTR text);
  // Gives up the text without freeing it.
  [[nodiscard]] BSTR Detach() { return std::exchange(text_, nullptr); }
  void Swap(BString& other) noexcept { std::swap(text_, other.text_); }
  // Frees the text and answers the slot an out argument fills.
  BSTR* Put();
  // A new copy into an out argument (null stays null): E_POINTER for a null out,
  // E_OUTOFMEMORY when the copy cannot be made.
  HRESULT CopyTo(BSTR* out) const;

  // Negative, zero or positive as the texts sort, ignoring case (com/text.h);
  // null compares as the empty text.
  int CompareNoCase(std::u16string_view other) const;
  int CompareNoCase(const BString& other) const { return CompareNoCase(other.View()); }

  // Exact equality; null equals only null.
  friend bool operator==(const BString& a, const BString& b);

 private:
  BSTR text_ = nullptr;
};
