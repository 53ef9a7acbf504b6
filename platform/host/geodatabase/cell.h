// One field's value in a row, as SQLite holds it, and its conversions to and
// from the VARIANT form of the field's type (see IRowBuffer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/variant.h"
#include "host/geodatabase/field_definition.h"
#include "host/geodatabase/statement.h"
#include "host/geometry/interfaces.h"

namespace host::geodatabase {

struct Cell {
  enum class Kind : uint8_t { kNull, kInteger, kReal, kText, kBytes, kShape };

  Kind kind = Kind::kNull;
  // Whether the row holds this field's value (a search with subfields reads only
  // some), and whether it changed since it was read or stored.
  bool loaded = true;
  bool changed = false;
  int64_t integer = 0;
  double real = 0;
  std::u16string text;
  // A blob's bytes, or the stream form of a geometry not yet made.
  std::vector<BYTE> bytes;
  // A geometry made from its form or put by a caller.
  ComPtr<IGeometry> shape;

  void SetNull() {
    kind = Kind::kNull;
    shape.Reset();
  }
};

// The VARIANT type of a field's values of its scalar types (VT_I2, VT_I4, VT_R4,
// VT_R8, VT_DATE); VT_BSTR for the others, which are given as texts or objects.
VARTYPE VariantTypeOf(FieldType type);
// Converts a value put into a field to what the field stores: GDB_E_TYPE_MISMATCH
// with a description when the field's type cannot hold it. VT_EMPTY and VT_NULL
// give no value.
HRESULT CellFromVariant(const FieldDefinition& field, const VARIANT& value, Cell* cell);
// The value in the VARIANT form of the field's type. A geometry is made from its
// form once and kept in the cell; a blob gives a new memory blob stream each time.
HRESULT CellToVariant(const FieldDefinition& field, Cell& cell, VARIANT* value);
// The geometry of a geometry cell (null when it holds none).
HRESULT CellShape(Cell& cell, ComPtr<IGeometry>* shape);

// Reads column `column` of the statement's current row, in whatever form SQLite
// holds it.
void ReadCell(const Statement& statement, int column, Cell* cell);
// The same for a column of a field of `type`, asking SQLite once per value: SQLite
// converts a value held in another form to the one the field expects, except in
// an integer field, whose column keeps another form only for what is no integer
// (read as it is held, and handed out so by CellToVariant).
void ReadFieldCell(const Statement& statement, int column, FieldType type, Cell* cell);
// Binds the cell to parameter `index` (a geometry is written in its stream form).
HRESULT BindCell(Statement& statement, int index, const Cell& cell);

}  // namespace host::geodatabase
