// IAttributeLend: what the library's attributes lend the library's elements.
#pragma once

#include <string_view>

#include "classes/element_lend.h"
#include "com/com_ptr.h"
#include "framework/variant.h"

namespace orvo {

// Every element a load makes walks its class's attributes and tells them
// apart by name; the attribute lends the name it holds instead of answering a
// fresh copy of it for each element. The element then reads the values of
// most of them once, and the value an element keeps is lent too, instead of
// answering a copy of the copy it keeps.
struct IAttributeLend : IUnknown {
  static constexpr IID iid = "{75396A23-1357-4B4A-B2FB-901EF21232F3}"_guid;
  // The name as the attribute holds it, valid while the attribute is neither
  // renamed nor released; false, `name` untouched, for a deleted attribute,
  // whose ISchematicAttribute::get_Name reports it.
  virtual bool LendName(std::u16string_view* name) = 0;
  // The value GetValue answers for the library's `element` (the object as it
  // lends itself), lent: the copy the element keeps of it where the kind
  // keeps one there, else `scratch` holding it. A text in it lasts while
  // `scratch` and the kept value do.
  virtual HRESULT LendValue(IElementLend* element, Variant* scratch, const VARIANT** value) = 0;
};

}  // namespace orvo
