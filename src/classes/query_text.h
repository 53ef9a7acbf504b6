// The SQL text of a class query with its "?" marks filled.
//
// Each "?" of the stored text takes, in order, the value of one query
// parameter: the attribute of the parameter's name of the class whose
// attributes answer (parents included), evaluated for the query's subject;
// else the dataset's context variable of that name; else the empty text.
// Values come from data and users, so they go in only in a form that cannot
// change what the statement does:
// - a quoted parameter's value goes between single quotes, each single quote
//   in it doubled;
// - an unquoted value goes in bare only when it is empty, a number (a sign,
//   digits with at most one ".", an exponent), a list of numbers joined by ","
//   and blanks, or a plain name ([A-Za-z_][A-Za-z0-9_.]*); any other refuses
//   the query with SCH_E_QUERY_FAILED through the ErrorReporter, the
//   parameter's name as argument.
// The next "?" is looked for after the value put in, so a value holding a "?"
// goes in whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "classes/schematic_object_class.h"
#include "interfaces/dataset_context.h"

namespace orvo {

struct QueryParameterSources {
  // The class whose attributes answer the parameters, or null.
  ISchematicAttributeContainer* attributes = nullptr;
  // What those attributes are evaluated for, or null.
  IUnknown* subject = nullptr;
  // The dataset's context variables, or null.
  ISchematicDatasetContext* context = nullptr;
};

// The value that fills one mark: its text, whether it goes quoted, and the
// name of its parameter, which a refusal names.
struct QueryMarkValue {
  std::u16string text;
  bool quoted = true;
  std::u16string name;
};

// The number of "?" marks of `sql`.
uint32_t CountQueryMarks(std::u16string_view sql);

// Fills the marks of `sql` from the left, mark i with `valueOf(i)` (the caller
// makes sure there is one per mark; a failure of it is answered), quoted or
// bare as above; a bare value of another form is reported as `refusal` for
// `failing` with the parameter's name, and the reporter's answer returned.
HRESULT FillQueryMarks(std::u16string_view sql,
                       const std::function<HRESULT(uint32_t, QueryMarkValue*)>& valueOf,
                       HRESULT refusal, REFIID failing, BSTR* text);

// The stored text of a parameter list: the names joined by ",", each with a
// backslash before every "," and ":" in it and followed by ":" when its value
// goes unquoted (flag 0). The reading splits it again.
void AppendQueryParameter(String& text, bool first, std::u16string_view name, bool quoted);
std::vector<FlaggedNameEntry> ParseQueryParameterList(std::u16string_view text);

// A new enumerator of new query parameters, one per entry in order, each with
// the entry's name and quoted for a flag not 0.
HRESULT HandOutQueryParameters(const std::vector<FlaggedNameEntry>& entries,
                               IEnumSchematicQueryParameter** parameters);
// The name and quote flag (1 for exactly VARIANT_TRUE) of every parameter of
// `parameters`, from its start.
HRESULT ReadQueryParameters(IEnumSchematicQueryParameter* parameters,
                            std::vector<FlaggedNameEntry>* entries);

// Fills the marks of `sql` from `parameters`: E_FAIL when there are fewer
// parameters than marks; an unquoted value of another form is reported for the
// interface `failing`.
HRESULT FillQueryParameters(std::u16string_view sql,
                            const SimpleArray<FlaggedNameEntry*, 3>& parameters,
                            const QueryParameterSources& sources, REFIID failing, BSTR* text);

// Whether there is a parameter for every "?" of `sql`.
bool ParametersCoverMarks(std::u16string_view sql,
                          const SimpleArray<FlaggedNameEntry*, 3>& parameters);

// Whether an unquoted value may go into an SQL text bare.
bool IsPlainQueryValue(std::u16string_view value);

}  // namespace orvo
