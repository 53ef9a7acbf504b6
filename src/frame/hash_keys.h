// Key rules of the hash maps: how a key is hashed, compared and stored.
//
// A key traits type gives
//   View                 what lookups take (no copy of the key is made for them)
//   ViewOf(const Key&)   the view of a stored key
//   Hash(View)           the key's 32-bit hash, stored in its node
//   Equal(const Key&, View)
//   Make(View)           the key a new node stores, or else
//   TrailingUnits(View), MakeIn(View, char16_t* room)
//                        the units of text the key keeps after its node, and the
//                        key that keeps them in `room` (see NodeText)
//   IsKey(View)          whether the view may be stored as a key at all
//
// A text key is its whole text, compared unit by unit, and holds no zero unit:
// each text the library keys by ends at its first zero wherever else it goes
// (stored rows, the registry, formatted texts), so a key with a zero inside would
// name what cannot be told apart from its first part. Such a key is refused.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "com/text.h"
#include "framework/bstring.h"
#include "framework/hash.h"
#include "framework/string.h"

namespace orvo {

// Text keys, compared exactly (case counts), hashed with HashProc.
struct StringKeyTraits {
  using View = std::u16string_view;
  static bool IsKey(View key) { return key.find(u'\0') == View::npos; }
  static View ViewOf(const String& key) { return key.View(); }
  static uint32_t Hash(View key) { return com::HashProc(key); }
  static bool Equal(const String& stored, View key) { return stored.View() == key; }
  static String Make(View key) { return String(key); }
};

// A BString key as looked up: null, or a text (which may be empty). A null key
// equals only a null key, and hashes as the empty text.
class NullableText {
 public:
  NullableText() = default;
  NullableText(std::nullptr_t) {}
  NullableText(const BString& key)
      : text_(key.IsNull() ? nullptr : key.Get()), length_(key.Length()) {}
  NullableText(std::u16string_view text)
      : text_(text.data() ? text.data() : u""), length_(text.size()) {}
  NullableText(const std::u16string& text) : NullableText(std::u16string_view(text)) {}
  NullableText(const OLECHAR* text) : text_(text), length_(text ? com::TextLength(text) : 0) {}

  bool IsNull() const { return text_ == nullptr; }
  std::u16string_view View() const { return {text_ ? text_ : u"", length_}; }

 private:
  const OLECHAR* text_ = nullptr;
  size_t length_ = 0;
};

struct BStringKeyTraits {
  using View = NullableText;
  static bool IsKey(View key) { return StringKeyTraits::IsKey(key.View()); }
  static View ViewOf(const BString& key) { return View(key); }
  static uint32_t Hash(View key) { return com::HashProc(key.View()); }
  static bool Equal(const BString& stored, View key) {
    if (stored.IsNull() || key.IsNull()) return stored.IsNull() && key.IsNull();
    return stored.View() == key.View();
  }
  static BString Make(View key) { return key.IsNull() ? BString() : BString(key.View()); }
};

// A BString-like key whose text the map keeps in its node's own room, after
// the node (the traits' MakeIn), so that a lookup reaches the text without a
// block of its own to miss on, and an insertion makes one allocation, not two.
// It views memory the map owns: valid while its node is in the map.
class NodeText {
 public:
  NodeText() = default;
  NodeText(const char16_t* text, size_t length) : text_(text), length_(length) {}

  bool IsNull() const { return text_ == nullptr; }
  std::u16string_view View() const { return {text_ ? text_ : u"", length_}; }
  operator NullableText() const { return text_ ? NullableText(View()) : NullableText(); }

 private:
  const char16_t* text_ = nullptr;  // null: the null key
  size_t length_ = 0;
};

// Keys as BStringKeyTraits has them (null apart from empty, compared exactly),
// kept as NodeText. A map of these traits allocates each node with
// TrailingUnits(key) units after it and has MakeIn write the key there.
struct NodeTextKeyTraits {
  using View = NullableText;
  static bool IsKey(View key) { return BStringKeyTraits::IsKey(key); }
  static View ViewOf(const NodeText& key) { return key; }
  static uint32_t Hash(View key) { return BStringKeyTraits::Hash(key); }
  static bool Equal(const NodeText& stored, View key) {
    if (stored.IsNull() || key.IsNull()) return stored.IsNull() && key.IsNull();
    return com::SameText(stored.View(), key.View());
  }
  static size_t TrailingUnits(View key) { return key.View().size(); }
  static NodeText MakeIn(View key, char16_t* room) {
    if (key.IsNull()) return NodeText();
    const std::u16string_view text = key.View();
    std::copy(text.begin(), text.end(), room);
    return NodeText(room, text.size());
  }
};

// Integer keys hash as themselves.
struct IntegerKeyTraits {
  using View = uint32_t;
  static bool IsKey(View) { return true; }
  static View ViewOf(uint32_t key) { return key; }
  static uint32_t Hash(View key) { return key; }
  static bool Equal(uint32_t stored, View key) { return stored == key; }
  static uint32_t Make(View key) { return key; }
};

// Thread identifiers hash as the identifier shifted right by 4.
struct ThreadIdKeyTraits : IntegerKeyTraits {
  static uint32_t Hash(View key) { return key >> 4; }
};

// Pointer keys hash from the address's 8 bytes, the lowest first:
//   h = 5381, then h = h * 33 + byte for each (modulo 2^32), and the result
//   taken modulo 2^31.
struct PointerKeyTraits {
  using View = const void*;
  static bool IsKey(View) { return true; }
  static View ViewOf(void* key) { return key; }
  static uint32_t Hash(View key) {
    auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    uint32_t hash = 5381;
    for (int byte = 0; byte < 8; ++byte, bits >>= 8)
      hash = hash * 33 + static_cast<uint32_t>(bits & 0xFF);
    return hash & 0x7FFFFFFFu;
  }
  static bool Equal(void* stored, View key) { return stored == key; }
  static void* Make(View key) { return const_cast<void*>(key); }
};

template <class Key>
struct DefaultKeyTraits;
template <>
struct DefaultKeyTraits<String> : StringKeyTraits {};
template <>
struct DefaultKeyTraits<BString> : BStringKeyTraits {};
template <>
struct DefaultKeyTraits<uint32_t> : IntegerKeyTraits {};
template <>
struct DefaultKeyTraits<void*> : PointerKeyTraits {};
template <>
struct DefaultKeyTraits<NodeText> : NodeTextKeyTraits {};

}  // namespace orvo
