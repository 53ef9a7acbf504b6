// IAttributeLend: what the library's attributes lend the library's elements.
#pragma once

#include <string_view>

#include "com/com_ptr.h"

namespace orvo {

// Every element a load makes walks its class's attributes and tells them
// apart by name; the attribute lends the name it holds instead of answering a
// fresh copy of it for each element.
struct IAttributeLend : IUnknown {
  static constexpr IID iid = "{75396A23-1357-4B4A-B2FB-901EF21232F3}"_guid;
  // The name as the attribute holds it, valid while the attribute is neither
  // renamed nor released; false, `name` untouched, for a deleted attribute,
  // whose ISchematicAttribute::get_Name reports it.
  virtual bool LendName(std::u16string_view* name) = 0;
};

}  // namespace orvo
