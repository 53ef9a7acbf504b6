// The lists of flagged nodes a stored diagram keeps under "FLAG_ROOT" and
// "FLAG_END": each node's name followed by ";", with a backslash before every
// ";" that belongs to a name. A reader takes every piece but the last as a
// name, up to the first empty one, so "a;;b" reads a alone, as lists written
// without the escape always did. A name that is empty, or that ends in a
// backslash, cannot be carried by the form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/string.h"

namespace orvo {

// The node names of a list, in its order.
std::vector<String> ReadFlagList(std::u16string_view list);

// Appends one node's name, escaped and followed by ";", to a list; a name the
// form cannot carry is left out, so that the names after it still read.
void AppendFlagListName(String& list, std::u16string_view name);

// Any bytes, read as UTF-16 units, as a flag list: read, written again and
// read back to the same names (the body of the fuzz target "layout_flags").
int RunLayoutFlagsInput(const uint8_t* data, size_t size);

}  // namespace orvo
