/*
 * Presents rows of element tables as stored elements, either through an enumerator or through an
 * update cursor. A StoredElement holds references to its element class, its diagram and the host
 * row; it passes row calls on to the host row but answers questions about the table or class with
 * the stored class. The enumerator searches the tables of several classes in turn with one where
 * clause. The update cursor wraps a single host cursor and turns the element it gave last back
 * into the host's row on UpdateRow, so NextRow has to come before that call.
 */
#include "storage/stored_element.h"

#include <string>

#include "com/guarded.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "interfaces/table_layouts.h"
#include "storage/stored_element_class.h"
#include "storage/stored_values.h"
#include "storage/table_rows.h"

namespace storage {

using com::Guarded;
namespace cols = orvo::element_row;

// The row must not be null, since the methods below use row_ unchecked. The diagram may be null:
// the update cursor makes its elements without one.
StoredElement::StoredElement(ComPtr<StoredElementClass> elementClass,
                             ComPtr<IStoredDiagram> diagram, ComPtr<IFeature> row)
    : class_(std::move(elementClass)), diagram_(std::move(diagram)), row_(std::move(row)) {}

// The ID is set to -2 before the read, so a NULL column leaves that value for the caller. Any
// success code becomes S_OK, so the caller has to look for -2 and cannot learn of an empty column
// from the result code.
HRESULT StoredElement::ReadId(LONG column, LONG* id) {
  if (!id) return E_POINTER;
  *id = -2;
  const HRESULT hr = ReadLong(row_.Get(), column, id);
  return FAILED(hr) ? hr : S_OK;
}

// ---------------------------------------------------------------------------
// IStoredElement, IStoredElementInfo, IStoredElementIdentity

HRESULT StoredElement::get_Name(BSTR* name) {
  // The name is the text in SCHEMATICTID, the same column that
  // StoredElementClass::GetStoredElementByName searches.
  return ReadTextOut(row_.Get(), cols::kSchematicTid, name);
}

HRESULT StoredElement::get_Value(LONG index, VARIANT* value) {
  return row_->get_Value(index, value);
}

HRESULT StoredElement::get_Fields(IFields** fields) {
  return row_->get_Fields(fields);
}

HRESULT StoredElement::get_OID(LONG* oid) {
  return row_->get_OID(oid);
}

HRESULT StoredElement::get_StoredDiagram(IStoredDiagram** diagram) {
  if (!diagram) return E_POINTER;
  return diagram_.CopyTo(diagram);
}

HRESULT StoredElement::get_PropertySet(IPropertySet** properties) {
  if (!properties) return E_POINTER;
  *properties = nullptr;
  // Read into a local first, so that the caller's pointer stays null when the read fails.
  ComPtr<IPropertySet> read;
  const HRESULT hr = ReadPropertySet(row_.Get(), cols::kPropertySet, &read);
  if (FAILED(hr)) return hr;
  *properties = read.Detach();
  return S_OK;
}

HRESULT StoredElement::get_StoredElementClass(IStoredElementClass** elementClass) {
  if (!elementClass) return E_POINTER;
  *elementClass = class_.Get();
  (*elementClass)->AddRef();
  return S_OK;
}

HRESULT StoredElement::GetSourceObject(LONG* classId, LONG* objectId) {
  if (!classId || !objectId) return E_POINTER;
  *classId = -2;
  *objectId = -2;
  // UOID is read only once UCID has been read; after a failure there, the object ID stays -2.
  HRESULT hr = ReadId(cols::kUcid, classId);
  if (SUCCEEDED(hr)) hr = ReadId(cols::kUoid, objectId);
  return hr;
}

HRESULT StoredElement::get_DataSourceID(LONG* dataSourceId) {
  return ReadId(cols::kDataSourceId, dataSourceId);
}

HRESULT StoredElement::get_ObjectID(LONG* objectId) {
  // This is the OID of the element's own row. The ID of its source object is the second value of
  // GetSourceObject.
  return get_OID(objectId);
}

// ---------------------------------------------------------------------------
// The host's row interfaces: the row read

HRESULT StoredElement::put_Value(LONG index, VARIANT value) {
  return row_->put_Value(index, value);
}

HRESULT StoredElement::get_HasOID(VARIANT_BOOL* hasOID) {
  return row_->get_HasOID(hasOID);
}

// Answers with the stored element class instead of the row's host table, so a caller going on from
// an element stays with the object that also has the stored-class interfaces. get_Class does the
// same.
HRESULT StoredElement::get_Table(ITable** table) {
  if (!table) return E_POINTER;
  *table = static_cast<ITable*>(class_.Get());
  (*table)->AddRef();
  return S_OK;
}

HRESULT StoredElement::Store() {
  return row_->Store();
}

HRESULT StoredElement::Delete() {
  return row_->Delete();
}

HRESULT StoredElement::get_Class(IObjectClass** objectClass) {
  if (!objectClass) return E_POINTER;
  *objectClass = static_cast<IObjectClass*>(class_.Get());
  (*objectClass)->AddRef();
  return S_OK;
}

HRESULT StoredElement::get_ShapeCopy(IGeometry** shape) {
  return row_->get_ShapeCopy(shape);
}

HRESULT StoredElement::get_Shape(IGeometry** shape) {
  return row_->get_Shape(shape);
}

HRESULT StoredElement::putref_Shape(IGeometry* shape) {
  return row_->putref_Shape(shape);
}

HRESULT StoredElement::get_Extent(IEnvelope** extent) {
  return row_->get_Extent(extent);
}

HRESULT StoredElement::get_FeatureType(LONG* type) {
  return row_->get_FeatureType(type);
}

HRESULT StoredElement::WriteValue(LONG index, VARIANT value) {
  // The writer is asked for on each call, because a kept pointer would still lead to the old row
  // after StandFor has replaced row_.
  ComPtr<IRowValueWrite> writer = row_.As<IRowValueWrite>();
  return writer ? writer->WriteValue(index, value) : E_NOINTERFACE;
}

HRESULT StoredElement::WriteShape(IGeometry* shape) {
  ComPtr<IRowShapeWrite> writer = row_.As<IRowShapeWrite>();
  return writer ? writer->WriteShape(shape) : E_NOINTERFACE;
}

HRESULT StoredElement::get_ShapeFieldIndex(LONG* index) {
  ComPtr<IRowShapeWrite> writer = row_.As<IRowShapeWrite>();
  if (!writer) return E_NOINTERFACE;
  return writer->get_ShapeFieldIndex(index);
}

// ---------------------------------------------------------------------------
// The stored elements of a stored diagram

namespace {

// Walks the classes in the order given, with at most one cursor open at a time. Each element
// handed out has its own references to class, diagram and row, so it may outlive the enumerator.
class StoredElementEnumerator final
    : public com::Object<StoredElementEnumerator, IEnumStoredElement> {
 public:
  StoredElementEnumerator(std::vector<ComPtr<StoredElementClass>> classes,
                          ComPtr<IStoredDiagram> diagram, std::u16string whereClause)
      : classes_(std::move(classes)),
        diagram_(std::move(diagram)),
        whereClause_(std::move(whereClause)) {}

  HRESULT Next(IStoredElement** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    return Guarded([&] {
      // One call may pass over several classes. With classes of 2, 0 and 1 rows, the third call
      // finds the first class used up, opens the second, gets nothing, opens the third and gives
      // its row; the fourth call ends with next_ at 3 and S_FALSE.
      while (next_ < classes_.size()) {
        HRESULT hr = cursor_ ? S_OK : Open(*classes_[next_]);
        ComPtr<IRow> row;
        if (SUCCEEDED(hr)) hr = cursor_->NextRow(row.Put());
        // A failure returns without moving next_, so a later call tries the same class again
        // instead of skipping it.
        if (FAILED(hr)) return hr;
        if (hr == S_OK && row) return Hand(*classes_[next_], row.Get(), element);
        // The cursor must go whenever next_ moves: a cursor that is set is taken to belong to
        // classes_[next_], and the next class would otherwise not be opened.
        cursor_.Reset();
        ++next_;
      }
      return S_FALSE;
    });
  }

  HRESULT Reset() override {
    // Dropping the cursor makes the next call search the first class afresh. With next_ alone set
    // to 0, the walk would go on in the cursor of the class it had reached.
    cursor_.Reset();
    next_ = 0;
    return S_OK;
  }

  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    // Counts with the same filter as the walk but without its cursor, so the position of Next does
    // not change. Classes of 2, 0 and 1 rows give 3. After the first failure hr keeps the
    // remaining classes from being asked.
    return Guarded([&] {
      ComPtr<IQueryFilter> filter;
      HRESULT hr = MakeFilter(whereClause_, &filter);
      for (const ComPtr<StoredElementClass>& elementClass : classes_) {
        ComPtr<ITable> table;
        LONG rows = 0;
        if (SUCCEEDED(hr)) hr = elementClass->HostTable(&table);
        if (SUCCEEDED(hr)) hr = table->RowCount(filter.Get(), &rows);
        if (SUCCEEDED(hr)) *count += rows;
      }
      return hr;
    });
  }

 private:
  HRESULT Open(StoredElementClass& elementClass) {
    ComPtr<ITable> table;
    ComPtr<IQueryFilter> filter;
    HRESULT hr = elementClass.HostTable(&table);
    if (SUCCEEDED(hr)) hr = MakeFilter(whereClause_, &filter);
    // VARIANT_FALSE asks for a cursor that does not recycle its rows. Elements keep the row they
    // were made with, and a recycled row would change under those handed out earlier.
    if (SUCCEEDED(hr)) hr = table->Search(filter.Get(), VARIANT_FALSE, cursor_.Put());
    // Next uses the cursor right after a successful Open, so success without a cursor has to
    // become an error here.
    if (SUCCEEDED(hr) && !cursor_) hr = E_FAIL;
    return hr;
  }

  HRESULT Hand(StoredElementClass& elementClass, IRow* row, IStoredElement** element) {
    ComPtr<IFeature> feature;
    HRESULT hr = row->QueryInterface(IFeature::iid, feature.PutVoid());
    ComPtr<StoredElement> made;
    if (SUCCEEDED(hr)) {
      hr = com::MakeObject(&made, ComPtr<StoredElementClass>(&elementClass), diagram_, feature);
    }
    if (FAILED(hr)) return hr;
    *element = made.Detach();
    return S_OK;
  }

  std::vector<ComPtr<StoredElementClass>> classes_;
  ComPtr<IStoredDiagram> diagram_;
  std::u16string whereClause_;
  // The class being read; equal to classes_.size() once the walk has ended.
  size_t next_ = 0;
  // Null while the class at next_ has not been opened yet.
  ComPtr<ICursor> cursor_;
};

// The rows of an update cursor as stored elements.
class StoredElementUpdateCursor final : public com::Object<StoredElementUpdateCursor, ICursor> {
 public:
  StoredElementUpdateCursor(ComPtr<StoredElementClass> elementClass, ComPtr<ICursor> rows,
                            bool recycling)
      : class_(std::move(elementClass)), rows_(std::move(rows)), recycling_(recycling) {}

  HRESULT FindField(BSTR name, LONG* index) override { return rows_->FindField(name, index); }
  HRESULT get_Fields(IFields** fields) override { return rows_->get_Fields(fields); }

  HRESULT NextRow(IRow** row) override {
    if (!row) return E_POINTER;
    *row = nullptr;
    currentRow_.Reset();
    // Without recycling, the old element is let go so that a new one is made below and the
    // caller's earlier element keeps its row. With recycling it stays, to be pointed at the next
    // row.
    if (!recycling_) current_.Reset();
    return Guarded([&] {
      ComPtr<IRow> next;
      HRESULT hr = rows_->NextRow(next.Put());
      if (hr != S_OK || !next) return FAILED(hr) ? hr : S_FALSE;
      ComPtr<IFeature> feature;
      if (FAILED(hr = next->QueryInterface(IFeature::iid, feature.PutVoid()))) return hr;
      // Set only when recycling and after the first row. The caller then gets the same object
      // again, and whoever kept it from an earlier call now sees the new row.
      if (current_) {
        current_->StandFor(feature);
      } else if (FAILED(hr = com::MakeObject(&current_, class_, ComPtr<IStoredDiagram>(),
                                             feature))) {
        return hr;
      }
      // Kept only after the element is ready, so that current_ and currentRow_ stand for the same
      // row when UpdateRow needs them.
      currentRow_ = std::move(next);
      *row = static_cast<IFeature*>(current_.Get());
      (*row)->AddRef();
      return S_OK;
    });
  }

  HRESULT UpdateRow(IRow* row) override {
    // The stored element given last is written as the row it stands for.
    if (row && current_ && IsSameObject(row, static_cast<IFeature*>(current_.Get()))) {
      // The host cursor gets back the very row object it gave, not the stored element wrapped
      // around it.
      return rows_->UpdateRow(currentRow_.Get());
    }
    return rows_->UpdateRow(row);
  }
  HRESULT DeleteRow() override { return rows_->DeleteRow(); }
  HRESULT InsertRow(IRowBuffer* buffer, LONG* oid) override {
    return rows_->InsertRow(buffer, oid);
  }
  HRESULT Flush() override { return rows_->Flush(); }

 private:
  ComPtr<StoredElementClass> class_;
  ComPtr<ICursor> rows_;
  bool recycling_;
  ComPtr<StoredElement> current_;
  ComPtr<IRow> currentRow_;
};

}  // namespace

HRESULT MakeStoredElementUpdateCursor(ComPtr<StoredElementClass> elementClass,
                                      ComPtr<ICursor> rows, bool recycling, ICursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  // The cursor's methods use rows_ without a check, so a null is turned away here.
  if (!elementClass || !rows) return E_POINTER;
  return Guarded([&] {
    ComPtr<StoredElementUpdateCursor> made;
    const HRESULT hr =
        com::MakeObject(&made, std::move(elementClass), std::move(rows), recycling);
    if (SUCCEEDED(hr)) *cursor = made.Detach();
    return hr;
  });
}

// Both numbers are needed in the clause, since diagrams of different templates may have the same
// ID. Template 12 and diagram 7 give "DIAGRAMCLASSID = 12 AND DIAGRAMOBJECTID = 7". The diagram's
// ID is read once, here, and no table is opened until the first Next or get_Count. An empty list
// of classes gives an enumerator that ends at once.
HRESULT MakeStoredElementEnumerator(std::vector<ComPtr<StoredElementClass>> classes,
                                    IStoredDiagram* diagram, LONG templateId,
                                    IEnumStoredElement** elements) {
  if (!diagram || !elements) return E_POINTER;
  *elements = nullptr;
  return Guarded([&] {
    LONG diagramId = -2;
    HRESULT hr = diagram->get_ID(&diagramId);
    if (FAILED(hr)) return hr;
    // Numbers only: the clause carries no caller's text.
    const std::u16string where =
        u"DIAGRAMCLASSID = " + com::Utf8ToUtf16(std::to_string(templateId)) +
        u" AND DIAGRAMOBJECTID = " + com::Utf8ToUtf16(std::to_string(diagramId));
    ComPtr<StoredElementEnumerator> made;
    hr = com::MakeObject(&made, std::move(classes), ComPtr<IStoredDiagram>(diagram), where);
    if (FAILED(hr)) return hr;
    *elements = made.Detach();
    return S_OK;
  });
}

}  // namespace storage
