// The grammar of JSON texts, checked before a feed file reaches the staging
// database's JSON functions. The SQLite of Debian 12 (3.40) accepts an array or
// an object as the label of an object member when the last value inside it is a
// text, and later reads that label as a text, through a pointer that is none:
// such a file would crash the import instead of being refused.
#pragma once

#include <string_view>

namespace host::transit {

// True when `text` is one JSON value as RFC 8259 writes it, with nothing but
// JSON whitespace around it. Any depth of nesting is read without recursion.
bool IsJsonText(std::string_view text);

}  // namespace host::transit
