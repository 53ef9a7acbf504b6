/*
 * Implements rows, features and row buffers over one RowData, which holds the cells, the layout
 * and the link to the table. MakeRow creates the object and fills in that data; property calls
 * then read and change cells, and Store or Delete passes them to the table's core. The stored flag
 * decides whether Store updates or inserts. InternalData and CellsOfBuffer give other code access
 * to the cells, directly where the object is one of these classes and through the public
 * interfaces otherwise.
 */
#include "host/geodatabase/row.h"

#include "com/class_table.h"
#include "framework/variant.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"

namespace host::geodatabase {

namespace {

HRESULT IndexOutside() {
  return ReportError(E_INVALIDARG, u"No field has this index");
}

// Every row operation of both row classes, over the row's data.
template <class Derived, class Top, class... Extra>
class RowObject : public com::Object<Derived, Top, IRowValueWrite, IRowInternal, Extra...> {
 public:
  RowData* Data() override { return &data_; }

  // IRowBuffer
  HRESULT get_Value(LONG index, VARIANT* value) override {
    if (!value) return E_POINTER;
    value->vt = VT_EMPTY;
    if (!HasIndex(index)) return IndexOutside();
    Cell& cell = data_.cells[static_cast<size_t>(index)];
    if (!cell.loaded) return S_OK;  // not read: VT_EMPTY
    return CellToVariant(data_.layout->fields[static_cast<size_t>(index)], cell, value);
  }
  HRESULT put_Value(LONG index, VARIANT value) override {
    if (!HasIndex(index)) return IndexOutside();
    if (data_.read_only) return ReportError(E_FAIL, u"The row is a row of a query");
    // This compares equal only when the layout has an object ID field: without one oid_index is
    // negative, and negative indexes were refused above.
    if (index == data_.layout->oid_index) {
      return ReportError(E_INVALIDARG, u"The object ID of a row cannot be put");
    }
    Cell& cell = data_.cells[static_cast<size_t>(index)];
    const HRESULT hr =
        CellFromVariant(data_.layout->fields[static_cast<size_t>(index)], value, &cell);
    // A failed conversion returns before the flags are set, so the cell is not marked as changed.
    if (FAILED(hr)) return hr;
    // A cell that was never read becomes readable once put, since get_Value answers VT_EMPTY for
    // cells that are not loaded.
    cell.loaded = true;
    cell.changed = true;
    return S_OK;
  }
  HRESULT get_Fields(IFields** fields) override { return data_.layout->field_set.CopyTo(fields); }

  // IRow
  HRESULT get_HasOID(VARIANT_BOOL* hasOID) override {
    if (!hasOID) return E_POINTER;
    *hasOID = data_.layout->oid_index >= 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_OID(LONG* oid) override {
    if (!oid) return E_POINTER;
    *oid = -1;
    // Two cases look alike but differ: a layout without an object ID field is an error, while a
    // row not yet in its table succeeds and answers -1.
    if (data_.layout->oid_index < 0) return ReportError(E_FAIL, u"The row has no object ID");
    if (data_.stored) *oid = static_cast<LONG>(data_.rowid);
    return S_OK;
  }
  HRESULT get_Table(ITable** table) override {
    if (!table) return E_POINTER;
    *table = nullptr;
    if (!data_.table) return ReportError(E_FAIL, u"The row is a row of a query");
    return data_.table->QueryInterface(ITable::iid, reinterpret_cast<void**>(table));
  }
  HRESULT Store() override {
    return Guarded([&] {
      HRESULT hr = Writable();
      if (FAILED(hr)) return hr;
      // An update goes to the known rowid. A row not yet stored is inserted instead, and takes on
      // the rowid it was given, so that a second Store updates it rather than inserting it twice.
      if (data_.stored) return data_.core->Update(data_.rowid, data_.cells);
      int64_t rowid = -1;
      hr = data_.core->Insert(data_.cells, TableCore::Durability::kImmediate, &rowid);
      if (FAILED(hr)) return hr;
      Stored(rowid);
      return S_OK;
    });
  }
  HRESULT Delete() override {
    return Guarded([&] {
      HRESULT hr = Writable();
      if (FAILED(hr)) return hr;
      if (!data_.stored) return ReportError(E_FAIL, u"The row is not in its table");
      hr = data_.core->Delete(data_.rowid);
      // The cells are kept after a delete, so a later Store takes the insert branch and puts the
      // values in as a new row.
      if (SUCCEEDED(hr)) data_.stored = false;
      return hr;
    });
  }

  // IObject
  HRESULT get_Class(IObjectClass** objectClass) override {
    if (!objectClass) return E_POINTER;
    *objectClass = nullptr;
    if (!data_.table) return ReportError(E_FAIL, u"The row is a row of a query");
    return data_.table->QueryInterface(IObjectClass::iid, reinterpret_cast<void**>(objectClass));
  }

  // IRowValueWrite
  HRESULT WriteValue(LONG index, VARIANT value) override { return put_Value(index, value); }

 protected:
  bool HasIndex(LONG index) const {
    return index >= 0 && static_cast<size_t>(index) < data_.cells.size();
  }

  // Must come before each write. Cells are matched to fields by position alone, so after a change
  // of the table's fields a value could land in the wrong column. The core is refreshed first
  // because the comparison is only useful against its current layout.
  HRESULT Writable() {
    if (data_.read_only || !data_.core) {
      return ReportError(E_FAIL, u"The row has no identity in a table");
    }
    HRESULT hr = data_.core->Refresh();
    if (FAILED(hr)) return hr;
    if (!SameFieldsAs(*data_.core->Layout(), *data_.layout)) {
      return ReportError(GDB_E_INVALID_FIELDS,
                         u"The fields of the table changed since the row was made");
    }
    return S_OK;
  }

  // Brings the row in line with the insert just done. The changed marks are dropped, and the
  // object ID cell gets the new rowid, so that get_Value on that field agrees with get_OID.
  void Stored(int64_t rowid) {
    data_.rowid = rowid;
    data_.stored = true;
    for (Cell& cell : data_.cells)
      cell.changed = false;
    if (data_.layout->oid_index >= 0) {
      Cell& oid = data_.cells[static_cast<size_t>(data_.layout->oid_index)];
      oid.kind = Cell::Kind::kInteger;
      oid.integer = rowid;
      oid.loaded = true;
    }
  }

  RowData data_;
};

class TableRow final : public RowObject<TableRow, IObject> {};

class FeatureRow final : public RowObject<FeatureRow, IFeature, IFeatureBuffer, IRowShapeWrite> {
 public:
  // IFeature and IFeatureBuffer
  HRESULT get_ShapeCopy(IGeometry** shape) override {
    if (!shape) return E_POINTER;
    *shape = nullptr;
    ComPtr<IGeometry> held;
    HRESULT hr = Shape(&held);
    // A null shape is a success here: the caller gets S_OK and a null pointer.
    if (FAILED(hr) || !held) return hr;
    ComPtr<IClone> original = held.As<IClone>();
    if (!original) return ReportError(E_NOINTERFACE, u"The shape cannot be copied");
    ComPtr<IClone> copy;
    hr = original->Clone(copy.Put());
    if (SUCCEEDED(hr)) hr = copy->QueryInterface(IGeometry::iid, reinterpret_cast<void**>(shape));
    return hr;
  }
  // Hands out the geometry as CellShape gives it, without the Clone step of get_ShapeCopy.
  HRESULT get_Shape(IGeometry** shape) override {
    if (!shape) return E_POINTER;
    *shape = nullptr;
    ComPtr<IGeometry> held;
    const HRESULT hr = Shape(&held);
    *shape = held.Detach();
    return hr;
  }
  HRESULT putref_Shape(IGeometry* shape) override {
    const LONG index = data_.layout->shape_index;
    if (index < 0) return ReportError(E_FAIL, u"The row has no geometry field");
    // The shape travels as a VT_UNKNOWN variant through put_Value, so the read-only check, the
    // conversion and the changed mark apply to it as to other fields.
    Variant value(static_cast<IUnknown*>(shape));
    return put_Value(index, value.Get());
  }
  HRESULT get_Extent(IEnvelope** extent) override {
    if (!extent) return E_POINTER;
    *extent = nullptr;
    ComPtr<IGeometry> held;
    HRESULT hr = Shape(&held);
    if (FAILED(hr)) return hr;
    if (held) return held->get_Envelope(extent);
    // A feature without a shape answers a newly created envelope, so a successful call does not
    // leave the caller with null.
    return CoCreateInstance(CLSID_Envelope, nullptr, CLSCTX_INPROC_SERVER, IEnvelope::iid,
                            reinterpret_cast<void**>(extent));
  }
  // A row without a core has no table definition to ask, so it reports kFeatureSimple.
  HRESULT get_FeatureType(LONG* type) override {
    if (!type) return E_POINTER;
    *type = data_.core ? data_.core->Definition().feature_type : kFeatureSimple;
    return S_OK;
  }

  // IRowShapeWrite
  HRESULT WriteShape(IGeometry* shape) override { return putref_Shape(shape); }
  HRESULT get_ShapeFieldIndex(LONG* index) override {
    if (!index) return E_POINTER;
    *index = data_.layout->shape_index;
    return S_OK;
  }

 private:
  // Answers S_OK and leaves `shape` untouched when there is no geometry field or its cell was not
  // read. Callers therefore pass an empty pointer and test it as well as the result.
  HRESULT Shape(ComPtr<IGeometry>* shape) {
    const int index = data_.layout->shape_index;
    if (index < 0 || static_cast<size_t>(index) >= data_.cells.size()) return S_OK;
    Cell& cell = data_.cells[static_cast<size_t>(index)];
    return cell.loaded ? CellShape(cell, shape) : S_OK;
  }
};

}  // namespace

// The layout must be set before this call, since it gives both the number of cells and the
// defaults. A default that does not convert ends the reset early, with rowid and stored still at
// their old values.
HRESULT RowData::ResetToDefaults() {
  return Guarded([&] {
    cells.assign(layout->fields.size(), Cell());
    for (size_t i = 0; i < cells.size(); ++i) {
      const FieldDefinition& field = layout->fields[i];
      if (field.default_value.Type() == VT_EMPTY) continue;
      const HRESULT hr = CellFromVariant(field, field.default_value.Get(), &cells[i]);
      if (FAILED(hr)) return hr;
    }
    rowid = -1;
    stored = false;
    return S_OK;
  });
}

HRESULT MakeRow(const RowOrigin& origin, ComPtr<IRow>* row, RowData** data) {
  return Guarded([&] {
    row->Reset();
    *data = nullptr;
    // A borrowed pointer into the new object: it stays valid only while a reference to the row is
    // held.
    RowData* made = nullptr;
    HRESULT hr;
    if (origin.feature) {
      ComPtr<FeatureRow> feature;
      hr = com::MakeObject(&feature);
      if (FAILED(hr)) return hr;
      row->Assign(static_cast<IFeature*>(feature.Get()));
      made = feature->Data();
    } else {
      ComPtr<TableRow> plain;
      hr = com::MakeObject(&plain);
      if (FAILED(hr)) return hr;
      row->Assign(static_cast<IObject*>(plain.Get()));
      made = plain->Data();
    }
    made->layout = origin.layout;
    made->cells.assign(origin.layout->fields.size(), Cell());
    made->core = origin.core;
    made->table.Assign(origin.table);
    // Having no core is what makes a row read-only, so put_Value, Store and Delete refuse it.
    made->read_only = !origin.core;
    *data = made;
    return S_OK;
  });
}

// The local reference is released on return, so the caller must hold its own reference to the row
// for as long as it uses the data.
RowData* InternalData(IUnknown* row) {
  ComPtr<IRowInternal> internal;
  if (!row || FAILED(row->QueryInterface(IRowInternal::iid, internal.PutVoid()))) return nullptr;
  return internal->Data();
}

// On success `cells` points either into the buffer or at `scratch`, so both must outlive its use,
// and changes to the buffer show through in the first case.
HRESULT CellsOfBuffer(IRowBuffer* buffer, const RowLayout& layout, const std::vector<Cell>** cells,
                      std::vector<Cell>* scratch) {
  *cells = nullptr;
  if (!buffer) return ReportError(E_POINTER, u"No row buffer was given");
  RowData* data = InternalData(buffer);
  // Being of this model is not enough: a buffer with other fields is converted value by value
  // below.
  if (data && SameFieldsAs(*data->layout, layout)) {
    *cells = &data->cells;
    return S_OK;
  }
  return Guarded([&] {
    scratch->assign(layout.fields.size(), Cell());
    ComPtr<IFields> fields;
    HRESULT hr = buffer->get_Fields(fields.Put());
    LONG count = 0;
    if (SUCCEEDED(hr) && fields) hr = fields->get_FieldCount(&count);
    if (FAILED(hr)) return hr;
    // The shorter side sets the limit: a buffer of 3 fields against a layout of 5 fills cells 0 to
    // 2 and leaves 3 and 4 null.
    for (LONG i = 0; i < count && static_cast<size_t>(i) < layout.fields.size(); ++i) {
      // The buffer's object ID is not taken over, so its cell stays as newly made.
      if (i == layout.oid_index) continue;
      Variant value;
      hr = buffer->get_Value(i, value.Put());
      if (SUCCEEDED(hr))
        hr = CellFromVariant(layout.fields[static_cast<size_t>(i)], value.Get(),
                             &(*scratch)[static_cast<size_t>(i)]);
      // The changed mark tells a value given from one left out: VT_EMPTY leaves it false, while an
      // explicit VT_NULL sets it.
      if (FAILED(hr)) return hr;
      (*scratch)[static_cast<size_t>(i)].changed = value.Type() != VT_EMPTY;
    }
    *cells = scratch;
    return S_OK;
  });
}

}  // namespace host::geodatabase
