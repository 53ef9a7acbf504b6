// The query result of a data-source provider: the rows a class query gives,
// walked in order or reached by the name of the object they describe.
//
// A data source's RunQuery hands it back as IUnknown. The object classes use
// it as their cursor (walk, locate, read a field, close), and the query
// attribute as its query object (step to the next row, read a field, close).
#pragma once

#include "com/guid.h"
#include "com/types.h"
#include "com/unknown.h"
#include "com/variant.h"
#include "components/ids.h"

struct IQueryResult : IUnknown {
  static constexpr IID iid = "{3C5D8E21-7A4B-4F60-9C1D-2E8B5A7F0D43}"_guid;
  // S_OK once the query has run and its rows can be read; else why it could not.
  virtual HRESULT CheckReady() = 0;
  // To the first row (past the end when there is none).
  virtual HRESULT MoveFirst() = 0;
  // To the row after the current one; before any row, to the first.
  virtual HRESULT MoveNext() = 0;
  // VARIANT_TRUE when no row is left to read: past the last row, or no rows at all.
  virtual HRESULT get_EOF(VARIANT_BOOL* eof) = 0;
  // The object name of the current row as text (its object-name column).
  virtual HRESULT GetText(BSTR* name) = 0;
  // Ends a walk. The rows stay: the result still moves, locates and reads.
  virtual HRESULT Finish() = 0;
  // To the first row whose object name is `name`; SCHCMP_E_ROW_NOT_FOUND when none.
  virtual HRESULT Locate(BSTR name) = 0;
  // The value of the current row's column of that name, compared without
  // regard to case.
  virtual HRESULT ReadValue(BSTR field, VARIANT* value) = 0;
  // One step on (before any row, to the first): S_OK when a row is current
  // after it, S_FALSE past the last row.
  virtual HRESULT NextRow() = 0;
};

struct IQueryResultClose : IUnknown {
  static constexpr IID iid = "{911E3A00-3F3F-43DD-BCF2-8A557402B92F}"_guid;
  // Releases the rows; the result answers SCHCMP_E_RESULT_CLOSED from then on.
  virtual HRESULT Close() = 0;
};

// The rows ahead of a walk's current row, for a walker that asks memory for
// what a coming row will need before its turn. Nothing moves.
struct IQueryResultLookahead : IUnknown {
  static constexpr IID iid = "{5B0E7C3A-91D4-4E2F-A6B8-3C7D2E9F1A05}"_guid;
  // How many rows the result holds (0 once closed).
  virtual HRESULT get_RowCount(ULONG* count) = 0;
  // The column ReadValue reads for `field`, or the object-name column for a
  // null field: S_OK, or S_FALSE when there is none.
  virtual HRESULT FindColumn(BSTR field, ULONG* column) = 0;
  // The text in `column` of the row `ahead` rows after the current one,
  // borrowed from the result (valid until it closes): S_OK with its units up
  // to a first zero, or S_FALSE and nothing when there is no such row or
  // column, or the value is no text of the row's own.
  virtual HRESULT PeekText(ULONG ahead, ULONG column, const OLECHAR** text, ULONG* length) = 0;
  // As IQueryResult::GetText, the text written over *name (a string of the
  // caller's, or null) where its room allows, so that a walk that reads every
  // row's name keeps one string for them all. A failure frees *name and
  // leaves it null.
  virtual HRESULT RefillText(BSTR* name) = 0;
};
