// The first SQL statement of a query text, and the statement that follows it.
//
// A data-source provider runs one statement per query. Where the first one ends
// is decided by SQLite's own completeness test, so semicolons inside literals,
// quoted names, comments and trigger bodies do not split a statement.
#pragma once

#include <string_view>

namespace components {

struct StatementSplit {
  // The first statement, with the semicolon that ends it; the whole text when
  // no statement ends before the text does; empty when the text holds nothing
  // but blanks, semicolons and comments.
  std::u16string_view first;
  // The statement after it, without the semicolon that ends it; empty when only
  // blanks, semicolons and comments follow.
  std::u16string_view second;
};

StatementSplit SplitFirstStatement(std::u16string_view text);

}  // namespace components
