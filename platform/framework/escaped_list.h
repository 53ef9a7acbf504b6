// Lists of names kept in one text: the names joined by a separator, with a
// backslash before every separator that belongs to a name.
//
// The writers of such texts (the classes' field-id and parameter texts, the
// "#"-separated attribute texts) escape with EscapeSeparators, and every reader
// splits with SplitEscapedList, so that a name comes back whole. Backslashes
// themselves are not escaped: a backslash inside a name survives, but a name
// that ends in one, followed by a separator, does not come back unchanged.
#pragma once

#include <string_view>

#include "com/types.h"
#include "framework/string.h"
#include "framework/string_array.h"

namespace framework {

// The input with a backslash put before every unit that is one of `separators`.
String EscapeSeparators(std::u16string_view input, std::u16string_view separators);

// The input with every occurrence of `from` (not empty), found from the left
// without overlap, replaced by `to`.
String ReplaceEvery(std::u16string_view input, std::u16string_view from, std::u16string_view to);

// The input with a backslash put before every occurrence of `separator` (a
// text of one or more units), found from the left without overlap.
String EscapeSeparator(std::u16string_view input, std::u16string_view separator);

// Appends the pieces of `text` split at `separator` (any non-empty text) to
// `pieces` and answers how many were appended. A backslash directly before a
// whole separator keeps it in the piece and is removed. At most `maxPieces`
// pieces are made when it is above 0, the last being the rest of the text as it
// stands, escapes included; 0 or below splits without limit. Empty pieces are
// kept; an empty text gives one empty piece. The work is linear in the text.
LONG SplitEscapedList(StringArray& pieces, std::u16string_view text, std::u16string_view separator,
                      LONG maxPieces);

}  // namespace framework
