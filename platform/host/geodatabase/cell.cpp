/*
 * Moves one field value between three forms: the VARIANT that callers see, the Cell that a row
 * keeps, and the SQLite column or parameter. Going in, CellFromVariant checks and converts a
 * caller's value to the field's type, and BindCell then hands the cell to a statement. Coming
 * back, ReadCell or ReadFieldCell fills a cell from the current row, and CellToVariant turns it
 * into the type the field promises. Geometries stay as bytes until CellShape is first asked for
 * the object, after which the cell holds the object and BindCell serializes it again. The cell's
 * kind says which of its members is valid, so a member of another kind may still hold an old
 * value.
 */
#include "host/geodatabase/cell.h"

#include <cmath>

#include "com/bstr.h"
#include "com/class_table.h"
#include "com/safearray.h"
#include "com/text.h"
#include "framework/variant.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"

namespace host::geodatabase {

// The answer steers both the switch in ScalarCell and the conversion in CellToVariant. A new
// numeric field type needs a case here and in PlainValue and ReadFieldCell, or its values are
// handled as texts.
VARTYPE VariantTypeOf(FieldType type) {
  switch (type) {
    case kFieldSmallInteger:
      return VT_I2;
    case kFieldInteger:
    case kFieldOID:
      return VT_I4;
    case kFieldSingle:
      return VT_R4;
    case kFieldDouble:
      return VT_R8;
    case kFieldDate:
      return VT_DATE;
    default:
      return VT_BSTR;
  }
}

namespace {

bool IsIntegerField(FieldType type) {
  return type == kFieldSmallInteger || type == kFieldInteger || type == kFieldOID;
}

// Conversion failures are folded into this one error, so a caller sees the field's name rather
// than the code of the conversion that failed.
HRESULT Mismatch(const FieldDefinition& field) {
  return ReportError(GDB_E_TYPE_MISMATCH,
                     u"The value does not fit the type of the field " + field.name);
}

// The factory is made on the first call and shared by later ones. The first outcome is kept: if
// creation fails the pointer stays null, which CellShape reports.
IGeometryFactory* Factory() {
  static ComPtr<IGeometryFactory> factory = [] {
    ComPtr<IGeometryFactory> made;
    CoCreateInstance(CLSID_GeometryFactory, nullptr, CLSCTX_INPROC_SERVER, IGeometryFactory::iid,
                     made.PutVoid());
    return made;
  }();
  return factory.Get();
}

// What the object's IPersistStream::Save writes.
HRESULT SavedBytes(IPersistStream* persist, std::vector<BYTE>* bytes) {
  ComPtr<MemoryBlobStream> stream;
  HRESULT hr = com::MakeObject(&stream);
  // FALSE asks the object to keep its dirty flag, since this is only a copy of its state and not a
  // save of the object itself.
  if (SUCCEEDED(hr)) hr = persist->Save(stream.Get(), FALSE);
  if (SUCCEEDED(hr)) *bytes = stream->Bytes();
  return hr;
}

HRESULT ShapeBytes(IGeometry* shape, std::vector<BYTE>* bytes) {
  ComPtr<IPersistStream> persist;
  if (FAILED(QueryInterfaceAs(shape, &persist))) {
    return ReportError(E_NOINTERFACE, u"A geometry that is stored must answer IPersistStream");
  }
  return SavedBytes(persist.Get(), bytes);
}

// The order of the attempts matters: a memory blob gives its content, and only an object that is
// no such blob is asked for its saved form. Whatever answers neither interface is left to
// ReadAllBytes.
HRESULT BlobFromObject(IUnknown* object, std::vector<BYTE>* bytes) {
  ComPtr<IMemoryBlobStream> blob;
  if (SUCCEEDED(QueryInterfaceAs(object, &blob))) return ReadAllBytes(blob.Get(), bytes);
  ComPtr<IPersistStream> persist;
  if (SUCCEEDED(QueryInterfaceAs(object, &persist))) return SavedBytes(persist.Get(), bytes);
  return ReadAllBytes(object, bytes);
}

// A new blob holding `bytes`, as VT_UNKNOWN.
HRESULT BlobVariant(const std::vector<BYTE>& bytes, VARIANT* value) {
  ComPtr<IMemoryBlobStream> blob;
  const HRESULT hr = MemoryBlobStream::Create(bytes.data(), bytes.size(), &blob);
  if (FAILED(hr)) return hr;
  value->vt = VT_UNKNOWN;
  // Detach passes the reference on to the VARIANT, whose VariantClear releases it.
  value->punkVal = blob.Detach();
  return S_OK;
}


// Handles the fields that are neither geometry nor blob. A value already of the wanted type skips
// the conversion; others go through VariantChangeType, which also checks the range: a VT_I4 of
// 40000 put into a small integer field overflows VT_I2 and ends as a mismatch.
HRESULT ScalarCell(const FieldDefinition& field, const VARIANT& value, Cell* cell) {
  const VARTYPE wanted = VariantTypeOf(field.type);
  // Must live until the end of the function, because source may point into it and the text is read
  // from there after the switch.
  Variant converted;
  const VARIANT* source = &value;
  if (value.vt != wanted) {
    if (FAILED(VariantChangeType(converted.GetAddress(), &value, 0, wanted)))
      return Mismatch(field);
    source = &converted.Get();
  }
  switch (wanted) {
    case VT_I2:
      cell->kind = Cell::Kind::kInteger;
      cell->integer = source->iVal;
      return S_OK;
    case VT_I4:
      cell->kind = Cell::Kind::kInteger;
      cell->integer = source->lVal;
      return S_OK;
    case VT_R4:
      cell->kind = Cell::Kind::kReal;
      cell->real = source->fltVal;
      return S_OK;
    // A DATE is a double in the same union, so dblVal reads both types.
    case VT_R8:
    case VT_DATE:
      cell->kind = Cell::Kind::kReal;
      cell->real = source->dblVal;
      return S_OK;
    default:
      break;
  }
  const std::u16string_view text = TextOf(source->bstrVal);
  if (field.type == kFieldGUID) {
    GUID guid{};
    if (!com::GuidFromString(text, guid)) return Mismatch(field);
    cell->kind = Cell::Kind::kText;
    // The parsed GUID is written out again, so different accepted spellings of one GUID are stored
    // as the same text.
    cell->text = com::GuidToString(guid);
    return S_OK;
  }
  cell->kind = Cell::Kind::kText;
  cell->text.assign(text);
  return S_OK;
}

// Chooses the VARIANT type from what is stored, without regard to the field.
HRESULT SqlValueToVariant(const Cell& cell, VARIANT* value) {
  switch (cell.kind) {
    case Cell::Kind::kNull:
      value->vt = VT_NULL;
      return S_OK;
    case Cell::Kind::kInteger:
      // Integers beyond 32 bits go out as doubles: 3000000000 becomes a VT_R8. Above 2^53 a double
      // can lose the last digits, which is why CellToVariant replaces this result before it
      // converts.
      if (cell.integer >= INT32_MIN && cell.integer <= INT32_MAX) {
        value->vt = VT_I4;
        value->lVal = static_cast<LONG>(cell.integer);
      } else {
        value->vt = VT_R8;
        value->dblVal = static_cast<double>(cell.integer);
      }
      return S_OK;
    case Cell::Kind::kReal:
      value->vt = VT_R8;
      value->dblVal = cell.real;
      return S_OK;
    case Cell::Kind::kText:
      // The type is set only after the allocation succeeds, so a failure does not leave a VT_BSTR
      // with a null string.
      value->bstrVal = SysAllocStringLen(cell.text.data(), static_cast<UINT>(cell.text.size()));
      if (!value->bstrVal) return E_OUTOFMEMORY;
      value->vt = VT_BSTR;
      return S_OK;
    default:
      return BlobVariant(cell.bytes, value);
  }
}

}  // namespace

HRESULT CellFromVariant(const FieldDefinition& field, const VARIANT& value, Cell* cell) {
  return Guarded([&] {
    // A reference is resolved into a local copy first, and the function then runs once more on the
    // plain value.
    if (value.vt & VT_BYREF) {
      Variant read;
      const HRESULT hr = VariantCopyInd(read.Put(), &value);
      return SUCCEEDED(hr) ? CellFromVariant(field, read.Get(), cell) : Mismatch(field);
    }
    // Accepted for every field type; whether the field may be null is not checked here.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
      cell->SetNull();
      return S_OK;
    }
    // IDispatch derives from IUnknown and shares its place in the union, so punkVal serves both
    // types below.
    const bool object = value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH;
    switch (field.type) {
      case kFieldGeometry: {
        if (!object) return Mismatch(field);
        if (!value.punkVal) {
          cell->SetNull();
          return S_OK;
        }
        ComPtr<IGeometry> shape;
        if (FAILED(QueryInterfaceAs(value.punkVal, &shape))) return Mismatch(field);
        cell->kind = Cell::Kind::kShape;
        cell->shape = std::move(shape);
        return S_OK;
      }
      case kFieldBlob: {
        // Stays a failure unless one of the two accepted forms, an object or a one-dimensional
        // byte array type, replaces it; a text or a number put into a blob field therefore ends as
        // a mismatch.
        HRESULT hr = E_INVALIDARG;
        if (object && !value.punkVal) {
          cell->SetNull();
          return S_OK;
        }
        if (object) hr = BlobFromObject(value.punkVal, &cell->bytes);
        if (value.vt == (VT_ARRAY | VT_UI1)) hr = ReadArrayBytes(value.parray, &cell->bytes);
        // Running out of memory says nothing about the value, so it is passed on as it is.
        if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : Mismatch(field);
        cell->kind = Cell::Kind::kBytes;
        cell->shape.Reset();
        return S_OK;
      }
      default:
        // Objects are refused before VariantChangeType sees them, as it would try to read the
        // default property of a VT_DISPATCH.
        if (object || (value.vt & VT_ARRAY)) return Mismatch(field);
        cell->shape.Reset();
        return ScalarCell(field, value, cell);
    }
  });
}

HRESULT CellShape(Cell& cell, ComPtr<IGeometry>* shape) {
  shape->Reset();
  if (cell.kind == Cell::Kind::kShape) {
    *shape = cell.shape;
    return S_OK;
  }
  // A null, or a value that is neither bytes nor a shape, gives S_OK with a null geometry.
  if (cell.kind != Cell::Kind::kBytes) return S_OK;
  IGeometryFactory* factory = Factory();
  if (!factory) return ReportError(CLASS_E_CLASSNOTAVAILABLE, u"The geometry factory is missing");
  ComPtr<IGeometry> made;
  const HRESULT hr = factory->CreateGeometryFromBytes(
      cell.bytes.data(), static_cast<ULONG>(cell.bytes.size()), made.Put());
  if (FAILED(hr)) return ReportError(hr, u"A stored shape cannot be read");
  // From here on the object is the value: later calls return this same geometry, and BindCell
  // writes its current state instead of the bytes it was made from. The changed flag is left
  // alone, since reading is no edit.
  cell.kind = Cell::Kind::kShape;
  cell.shape = made;
  *shape = std::move(made);
  return S_OK;
}

namespace {

// The forms that need no conversion and no object: the values of rows read back
// into the fields they came from. False when the slow road must be taken.
bool PlainValue(const FieldDefinition& field, const Cell& cell, VARIANT* value, HRESULT* hr) {
  *hr = S_OK;
  switch (cell.kind) {
    case Cell::Kind::kNull:
      value->vt = VT_NULL;
      return true;
    case Cell::Kind::kInteger:
      if ((field.type == kFieldInteger || field.type == kFieldOID) && cell.integer >= INT32_MIN &&
          cell.integer <= INT32_MAX) {
        value->vt = VT_I4;
        value->lVal = static_cast<LONG>(cell.integer);
        return true;
      }
      if (field.type == kFieldSmallInteger && cell.integer >= INT16_MIN &&
          cell.integer <= INT16_MAX) {
        value->vt = VT_I2;
        value->iVal = static_cast<SHORT>(cell.integer);
        return true;
      }
      return false;
    case Cell::Kind::kReal:
      if (field.type == kFieldDouble || field.type == kFieldDate) {
        value->vt = field.type == kFieldDate ? VT_DATE : VT_R8;
        value->dblVal = cell.real;
        return true;
      }
      if (field.type == kFieldSingle) {
        value->vt = VT_R4;
        value->fltVal = static_cast<float>(cell.real);
        return true;
      }
      return false;
    case Cell::Kind::kText:
      if (field.type == kFieldString || field.type == kFieldGUID) {
        // A failed allocation still returns true with the error in hr, so that CellToVariant
        // reports it instead of trying the slower conversion.
        value->bstrVal = SysAllocStringLen(cell.text.data(), static_cast<UINT>(cell.text.size()));
        if (value->bstrVal) {
          value->vt = VT_BSTR;
        } else {
          *hr = E_OUTOFMEMORY;
        }
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

// Overwrites value without clearing it, so the caller must pass a VARIANT that owns nothing. The
// cell is not const because reading a geometry may build the object and keep it there.
HRESULT CellToVariant(const FieldDefinition& field, Cell& cell, VARIANT* value) {
  value->vt = VT_EMPTY;
  HRESULT plain = S_OK;
  // Such a field has no fixed type to convert to, so the stored form decides.
  if (field.any_value) return Guarded([&] { return SqlValueToVariant(cell, value); });
  if (PlainValue(field, cell, value, &plain)) return plain;
  return Guarded([&] {
    if (field.type == kFieldGeometry) {
      ComPtr<IGeometry> shape;
      const HRESULT hr = CellShape(cell, &shape);
      if (FAILED(hr)) return hr;
      value->vt = VT_UNKNOWN;
      // The caller gets a reference of its own to the geometry that the cell also keeps.
      value->punkVal = shape.Detach();
      return S_OK;
    }
    if (field.type == kFieldBlob || cell.kind == Cell::Kind::kBytes) {
      return BlobVariant(cell.bytes, value);
    }
    // A value that SQL put into the column in another form than the field's:
    // converted when it can be, else handed out as it is stored. An integer
    // column keeps another form only for a value that is no integer (a real
    // with a fraction, a text that is no number, bytes), which would be cut
    // or read as 0: it is handed out as it is stored.
    if (IsIntegerField(field.type) &&
        (cell.kind == Cell::Kind::kReal || cell.kind == Cell::Kind::kText)) {
      return SqlValueToVariant(cell, value);
    }
    const VARTYPE wanted = VariantTypeOf(field.type);
    VARIANT stored;
    VariantInit(&stored);
    HRESULT hr = SqlValueToVariant(cell, &stored);
    if (FAILED(hr)) return hr;
    if (cell.kind == Cell::Kind::kInteger) {
      // Keeps every digit of a large integer for the conversion.
      stored.vt = VT_I8;
      stored.llVal = cell.integer;
    }
    hr = VariantChangeType(value, &stored, 0, wanted);
    // An integer of 40000 in a small integer field does not fit VT_I2, so it is handed out as
    // VT_I8 instead of failing the read.
    if (FAILED(hr)) hr = VariantCopy(value, &stored);
    VariantClear(&stored);
    return hr;
  });
}

void ReadCell(const Statement& statement, int column, Cell* cell) {
  cell->loaded = true;
  cell->changed = false;
  // Cells can be filled again for another row, so a geometry of the earlier value must go.
  cell->shape.Reset();
  switch (statement.ColumnType(column)) {
    case SQLITE_INTEGER:
      cell->kind = Cell::Kind::kInteger;
      cell->integer = statement.ColumnInteger(column);
      break;
    case SQLITE_FLOAT:
      cell->kind = Cell::Kind::kReal;
      cell->real = statement.ColumnReal(column);
      break;
    case SQLITE_TEXT:
      cell->kind = Cell::Kind::kText;
      cell->text.assign(statement.ColumnText(column));
      break;
    case SQLITE_BLOB: {
      cell->kind = Cell::Kind::kBytes;
      const auto [bytes, size] = statement.ColumnBytes(column);
      // Copied because SQLite's pointer is valid only until the statement is stepped, reset or
      // finalized, or the value is converted.
      cell->bytes.assign(bytes, bytes + size);
      break;
    }
    default:
      cell->kind = Cell::Kind::kNull;
      break;
  }
}

void ReadFieldCell(const Statement& statement, int column, FieldType type, Cell* cell) {
  // Only a zero may be a NULL; the column type tells them apart.
  const auto nullOr = [&](bool zero, Cell::Kind kind) {
    return zero && statement.ColumnType(column) == SQLITE_NULL ? Cell::Kind::kNull : kind;
  };
  cell->loaded = true;
  cell->changed = false;
  switch (type) {
    case kFieldSmallInteger:
    case kFieldInteger:
    case kFieldOID:
      // What the column's integer affinity kept in another form is no integer.
      if (statement.ColumnType(column) != SQLITE_INTEGER) {
        ReadCell(statement, column, cell);
        return;
      }
      cell->kind = Cell::Kind::kInteger;
      cell->integer = statement.ColumnInteger(column);
      return;
    case kFieldSingle:
    case kFieldDouble:
    case kFieldDate:
      cell->real = statement.ColumnReal(column);
      // SQLite reads NULL as 0.0, so a result of 2.5 needs no second call, while 0.0 is checked to
      // tell a stored zero from a NULL.
      cell->kind = nullOr(cell->real == 0, Cell::Kind::kReal);
      return;
    case kFieldString:
    case kFieldGUID: {
      const auto* text =
          static_cast<const char16_t*>(sqlite3_column_text16(statement.Get(), column));
      if (!text) {
        cell->kind = Cell::Kind::kNull;
        return;
      }
      cell->kind = Cell::Kind::kText;
      // The size is asked for after the text, when the value is already UTF-16, and it counts
      // bytes: "abc" gives 6, hence 3 characters.
      cell->text.assign(text,
                        static_cast<size_t>(sqlite3_column_bytes16(statement.Get(), column)) / 2);
      return;
    }
    default:
      ReadCell(statement, column, cell);
      return;
  }
}

HRESULT BindCell(Statement& statement, int index, const Cell& cell) {
  switch (cell.kind) {
    case Cell::Kind::kInteger:
      return statement.BindInteger(index, cell.integer);
    case Cell::Kind::kReal:
      // SQLite has no NaN and would store NULL for it; binding NULL makes that explicit.
      return std::isnan(cell.real) ? statement.BindNull(index)
                                   : statement.BindReal(index, cell.real);
    case Cell::Kind::kText:
      return statement.BindText(index, cell.text);
    case Cell::Kind::kBytes:
      return statement.BindBytes(index, cell.bytes.data(), cell.bytes.size());
    case Cell::Kind::kShape: {
      std::vector<BYTE> bytes;
      // A geometry that cannot be saved fails the bind with its error, and nothing is bound to the
      // parameter.
      const HRESULT hr = Guarded([&] { return ShapeBytes(cell.shape.Get(), &bytes); });
      return SUCCEEDED(hr) ? statement.BindBytes(index, bytes.data(), bytes.size()) : hr;
    }
    default:
      return statement.BindNull(index);
  }
}

}  // namespace host::geodatabase
