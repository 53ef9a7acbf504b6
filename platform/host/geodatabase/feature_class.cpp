/*
 * Puts the feature class interfaces on top of the common table object. Row and cursor work is done
 * by the table base, and the methods here mostly ask its results for the feature interfaces. Shape
 * type, shape field, spatial reference and extent come from the shared TableCore, whose layout
 * says which field holds the shape. An object must be attached to its core before its methods are
 * used, which the factory at the end does before handing it out.
 */
#include "host/geodatabase/feature_class.h"

#include "host/geodatabase/table_object.h"

namespace host::geodatabase {

namespace {

class FeatureClass final : public TableObject<FeatureClass, IFeatureClass, IFeatureClassImpl,
                                              IGeoDataset, IGeoDatasetSchemaEdit> {
 public:
  // IFeatureClass
  HRESULT get_ShapeType(LONG* type) override {
    if (!type) return E_POINTER;
    // A negative index means that the table has no shape field, so it must be tested before it is
    // used on the fields. With index 2 the answer is the geometry type of fields[2]; with a
    // negative index it is 0.
    const int shape = core_->Layout()->shape_index;
    *type = shape >= 0 ? core_->Definition().fields[shape].geometry_type : 0;
    return S_OK;
  }
  HRESULT get_FeatureType(LONG* type) override {
    if (!type) return E_POINTER;
    *type = core_->Definition().feature_type;
    return S_OK;
  }
  HRESULT get_ShapeFieldName(BSTR* name) override {
    const int shape = core_->Layout()->shape_index;
    // Without a shape field the name given is empty and the call does not fail for that reason.
    return GiveText(shape >= 0 ? core_->Definition().fields[shape].name : std::u16string(), name);
  }
  // Neither area nor length fields nor a feature dataset are offered by this class, so callers
  // have to expect no object from these three.
  HRESULT get_AreaField(IField** field) override { return GiveNull(field); }
  HRESULT get_LengthField(IField** field) override { return GiveNull(field); }
  HRESULT get_FeatureDataset(IUnknown** dataset) override { return GiveNull(dataset); }
  HRESULT CreateFeature(IFeature** feature) override {
    if (!feature) return E_POINTER;
    *feature = nullptr;
    ComPtr<IRow> row;
    // The same call serves CreateFeatureBuffer; the two methods differ only in the interface they
    // ask the new row for.
    HRESULT hr = NewBuffer(&row);
    return SUCCEEDED(hr) ? row->QueryInterface(IFeature::iid, reinterpret_cast<void**>(feature))
                         : hr;
  }
  HRESULT GetFeature(LONG oid, IFeature** feature) override {
    if (!feature) return E_POINTER;
    *feature = nullptr;
    ComPtr<IRow> row;
    HRESULT hr = GetRow(oid, row.Put());
    // QueryInterface adds the caller's reference and the local ComPtr drops its own on return. If
    // the row lacks IFeature, the caller gets that failure code.
    return SUCCEEDED(hr) ? row->QueryInterface(IFeature::iid, reinterpret_cast<void**>(feature))
                         : hr;
  }
  HRESULT GetFeatures(VARIANT oids, VARIANT_BOOL recycling, IFeatureCursor** cursor) override {
    if (!cursor) return E_POINTER;
    *cursor = nullptr;
    ICursor* made = nullptr;
    const HRESULT hr = GetRows(oids, recycling, &made);
    // The result and the cursor are passed on together without a test here, so AsFeatureCursor has
    // to deal with a failed GetRows as well. Search, Update and Insert follow the same pattern.
    return AsFeatureCursor(hr, made, cursor);
  }
  HRESULT get_FeatureClassID(LONG* id) override { return get_ObjectClassID(id); }
  HRESULT CreateFeatureBuffer(IFeatureBuffer** buffer) override {
    if (!buffer) return E_POINTER;
    *buffer = nullptr;
    ComPtr<IRow> row;
    HRESULT hr = NewBuffer(&row);
    return SUCCEEDED(hr)
               ? row->QueryInterface(IFeatureBuffer::iid, reinterpret_cast<void**>(buffer))
               : hr;
  }
  HRESULT FeatureCount(IQueryFilter* filter, LONG* count) override {
    return RowCount(filter, count);
  }
  // IFeatureClass and ITable both have a Search, told apart only by the type of the cursor
  // argument. Both end in SearchCursor, so a change of search behaviour belongs there; Update and
  // Insert are paired in the same way.
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override {
    if (!cursor) return E_POINTER;
    *cursor = nullptr;
    ICursor* made = nullptr;
    const HRESULT hr = SearchCursor(filter, recycling, &made);
    return AsFeatureCursor(hr, made, cursor);
  }
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override {
    if (!cursor) return E_POINTER;
    *cursor = nullptr;
    ICursor* made = nullptr;
    const HRESULT hr = UpdateCursor(filter, recycling, &made);
    return AsFeatureCursor(hr, made, cursor);
  }
  HRESULT Insert(VARIANT_BOOL useBuffering, IFeatureCursor** cursor) override {
    if (!cursor) return E_POINTER;
    *cursor = nullptr;
    ICursor* made = nullptr;
    const HRESULT hr = InsertCursor(useBuffering, &made);
    return AsFeatureCursor(hr, made, cursor);
  }
  // ITable
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    // The table form needs no conversion, as the base already makes an ICursor.
    return SearchCursor(filter, recycling, cursor);
  }
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    return UpdateCursor(filter, recycling, cursor);
  }
  HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) override {
    return InsertCursor(useBuffering, cursor);
  }

  // IFeatureClassImpl
  HRESULT get_ShapeFieldIndex(LONG* index) override {
    // The index goes out as the layout has it, so a caller must expect a negative number for a
    // table without a shape field.
    if (!index) return E_POINTER;
    *index = core_->Layout()->shape_index;
    return S_OK;
  }
  HRESULT ExpandExtent(const WKSEnvelope* envelope) override {
    if (!envelope) return E_POINTER;
    return Guarded([&] { return core_->ExpandExtent(*envelope); });
  }

  // IGeoDataset
  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    if (!reference) return E_POINTER;
    *reference = nullptr;
    const int shape = core_->Layout()->shape_index;
    // No shape field means no spatial reference: the caller gets S_OK with null and must test the
    // pointer, not just the result.
    if (shape < 0) return S_OK;
    return core_->Definition().fields[shape].spatial_reference.CopyTo(reference);
  }
  HRESULT get_Extent(IEnvelope** extent) override {
    if (!extent) return E_POINTER;
    *extent = nullptr;
    return Guarded([&] {
      // The definition is refreshed before its extent is read further down; without this the
      // bounds could be those from before the refresh.
      HRESULT hr = core_->Refresh();
      ComPtr<IEnvelope> made;
      if (SUCCEEDED(hr)) {
        hr = CoCreateInstance(CLSID_Envelope, nullptr, CLSCTX_INPROC_SERVER, IEnvelope::iid,
                              made.PutVoid());
      }
      const WKSEnvelope& bounds = core_->Definition().extent;
      // Empty bounds are not written into the envelope, which then stays as it was created. The
      // spatial reference is still set on it.
      if (SUCCEEDED(hr) && !IsEmptyEnvelope(bounds)) {
        hr = made->PutCoords(bounds.XMin, bounds.YMin, bounds.XMax, bounds.YMax);
      }
      ComPtr<ISpatialReference> reference;
      // This may succeed with a null reference, which is then passed on to the envelope as it is.
      if (SUCCEEDED(hr)) hr = get_SpatialReference(reference.Put());
      if (SUCCEEDED(hr)) hr = made->putref_SpatialReference(reference.Get());
      // Handed out only after every step has succeeded; on failure the caller keeps the null set
      // at the start and the ComPtr releases the envelope.
      if (SUCCEEDED(hr)) *extent = made.Detach();
      return hr;
    });
  }

  // IGeoDatasetSchemaEdit
  HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) override {
    // The answer does not depend on the class's state; whether a given reference is accepted is
    // decided by the core in AlterSpatialReference.
    return GiveFlag(true, canAlter);
  }
  HRESULT AlterSpatialReference(ISpatialReference* reference) override {
    return Guarded([&] { return core_->AlterSpatialReference(reference); });
  }
};

}  // namespace

HRESULT MakeFeatureClassObject(IWorkspace* workspace, TableRegistry* registry,
                               const std::shared_ptr<TableCore>& core, ComPtr<IUnknown>* table) {
  return Guarded([&] {
    // Drops what the caller's pointer held, so after a failure it does not still show an earlier
    // table.
    table->Reset();
    ComPtr<FeatureClass> made;
    const HRESULT hr = com::MakeObject(&made);
    if (FAILED(hr)) return hr;
    // Must come before the object is given out, because the methods above use core_ without
    // testing it.
    made->Attach(workspace, registry, core);
    table->Assign(made->Inner());
    return S_OK;
  });
}

}  // namespace host::geodatabase
