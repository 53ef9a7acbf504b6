// PlainFeature: the host's row object that keeps nothing of its own.
//
// Every value, the shape, the object ID and the table are those of the record
// it is attached to (IRowRecord); until the table that made it attaches one,
// every row operation fails with E_FAIL. It can be aggregated: an outer row
// object then holds its own unknown and passes it the interfaces it does not
// answer itself, among them the attach interface, the value export, the value
// and shape writers and the feature buffer.
#pragma once

#include "com/com_object.h"
#include "host/geodatabase/row_record_interfaces.h"

namespace host::geodatabase {

// The further interfaces a plain feature answers (IPlainFeatureFacet) have
// IUnknown's operations alone, so one part of the object stands for all of
// them: a row object is made for every record, and a part per facet would make
// each one fifteen pointers larger. Its IUnknown is the feature's.
struct PlainFeatureFacets : IUnknown {
  HRESULT QueryInterface(REFIID riid, void** object) final;
  ULONG AddRef() final;
  ULONG Release() final;
};

class PlainFeature final
    : public com::Object<PlainFeature, IFeature, IFeatureBuffer, IRowRecordAttach,
                         IRowValuesExport, IRowValueWrite, IRowShapeWrite, IRowBinding,
                         IFeatureDraw>,
      public PlainFeatureFacets {
 public:
  // IRowBuffer
  HRESULT get_Value(LONG index, VARIANT* value) override;
  HRESULT put_Value(LONG index, VARIANT value) override;
  HRESULT get_Fields(IFields** fields) override;
  // IRow
  HRESULT get_HasOID(VARIANT_BOOL* hasOID) override;
  HRESULT get_OID(LONG* oid) override;
  HRESULT get_Table(ITable** table) override;
  HRESULT Store() override;
  HRESULT Delete() override;
  // IObject: the table as an object class.
  HRESULT get_Class(IObjectClass** objectClass) override;
  // IFeature and IFeatureBuffer: the shape is the value of the shape field.
  HRESULT get_ShapeCopy(IGeometry** shape) override;
  HRESULT get_Shape(IGeometry** shape) override;
  HRESULT putref_Shape(IGeometry* shape) override;
  HRESULT get_Extent(IEnvelope** extent) override;
  HRESULT get_FeatureType(LONG* type) override;

  // IRowRecordAttach
  HRESULT AttachRecord(IRowRecord* record) override;
  // IRowValuesExport
  HRESULT HandValuesTo(IFieldValueHolder* holder) override;
  // IRowValueWrite: as put_Value.
  HRESULT WriteValue(LONG index, VARIANT value) override { return put_Value(index, value); }
  // IRowShapeWrite: as putref_Shape; the index of the shape field.
  HRESULT WriteShape(IGeometry* shape) override { return putref_Shape(shape); }
  HRESULT get_ShapeFieldIndex(LONG* index) override;
  // IRowBinding
  HRESULT get_Binding(uint64_t* bits) override;
  // IFeatureDraw: this model has no display to draw on; drawing does nothing.
  HRESULT Draw(LONG drawPhase, IUnknown* display, IUnknown* symbol, VARIANT_BOOL symbolInstalled,
               IGeometry* geometry, LONG drawStyle) override;
  ORVO_RESERVED_SLOT_IMPL(2)
  ORVO_RESERVED_SLOT_IMPL(3)

 private:
  // The record, or E_FAIL (reported) when the feature has none.
  HRESULT Record(IRowRecord** record);
  // The facets, after the interfaces listed.
  HRESULT QueryOther(REFIID riid, void** object) override;
  HRESULT Shape(ComPtr<IGeometry>* shape);

  ComPtr<IRowRecord> record_;
};

}  // namespace host::geodatabase
