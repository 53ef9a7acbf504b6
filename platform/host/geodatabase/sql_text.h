// Names and lists in SQL text.
//
// Names that the geodatabase itself puts into a statement (tables, fields,
// indexes) are always quoted as identifiers, never spliced as they are; values
// are bound as parameters. Where clauses, subfields and query definitions come
// from callers as SQL by design and are run as they are written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "com/variant.h"

namespace host::geodatabase {

// "name" with each double quote doubled.
std::u16string QuoteIdentifier(std::u16string_view name);
// True for [A-Za-z_][A-Za-z0-9_]* that is not an SQL keyword.
bool IsPlainIdentifier(std::u16string_view name);
// The name as it stands when plain, else quoted.
std::u16string IdentifierText(std::u16string_view name);
// The items of a comma-separated list, blanks around them trimmed; commas
// inside quotes, brackets or parentheses do not split. Empty items are dropped.
std::vector<std::u16string> SplitList(std::u16string_view list);
// The name an item of a list refers to: its quotes removed ("a""b" reads a"b),
// and the part after the last unquoted dot when `qualifier` is given (which
// receives the part before it, unquoted, or empty).
std::u16string UnquoteName(std::u16string_view item, std::u16string* qualifier = nullptr);
// "WHERE (where)" on a line of its own for a caller's where clause, or nothing
// for an empty one. The closing parenthesis stands on a line of its own too, so
// that a clause ending in a "--" comment still closes.
std::u16string WhereClause(std::u16string_view where);
// A literal for a DEFAULT clause: numbers in their shortest exact text, texts in
// single quotes with each quote doubled. E_INVALIDARG for other types.
HRESULT SqlLiteral(const VARIANT& value, std::u16string* literal);

// A statement text as a message quotes it: whole up to `limit` units, else its
// start followed by how much was left out, so that a huge text (a query of
// thousands of literals) never makes a huge message.
std::u16string StatementExcerpt(std::u16string_view text, size_t limit = 200);
// The text from the start of its next statement on, past blanks, semicolons and
// comments ("--" to the end of the line, "/* */" to its close or the end of the
// text); empty when no statement is left.
std::u16string_view NextStatement(std::u16string_view text);

}  // namespace host::geodatabase
