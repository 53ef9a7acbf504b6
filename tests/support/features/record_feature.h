// A row class for the fill's tests: the feature of an in-memory feature class
// reduced to its record. It aggregates the plain feature, whose record it
// reads and writes: IFeature, the record writers of IMireloFeatureImpl and
// the element its record is bound to (through the plain feature's own
// binding interface). The rest of IMireloFeature is not needed by the fill
// and answers E_NOTIMPL.
//
//   ScopedRecordFeatures rows;   // the five feature kinds are RecordFeatures
#pragma once

#include <memory>
#include <vector>

#include "com/com_object.h"
#include "features/record_binding.h"
#include "host/geodatabase/row_record_interfaces.h"
#include "interfaces/class_ids.h"
#include "interfaces/elements.h"
#include "interfaces/features.h"
#include "support/components/scoped_class.h"

namespace features_test {

class RecordFeature final
    : public com::Object<RecordFeature, IMireloFeature, IMireloFeatureImpl> {
 public:
  RecordFeature() {
    CoCreateInstance(CLSID_PlainFeature, Inner(), CLSCTX_INPROC_SERVER, IUnknown::iid,
                     plain_.PutVoid());
    plain_->QueryInterface(IFeature::iid, reinterpret_cast<void**>(&row_));
    // The reference the query put on the controller is the object's own.
    if (row_) Controlling()->Release();
  }

  // IRowBuffer, IRow, IObject, IFeature: the record's.
  HRESULT get_Value(LONG index, VARIANT* value) override { return row_->get_Value(index, value); }
  HRESULT put_Value(LONG index, VARIANT value) override { return row_->put_Value(index, value); }
  HRESULT get_Fields(IFields** fields) override { return row_->get_Fields(fields); }
  HRESULT get_HasOID(VARIANT_BOOL* hasOID) override { return row_->get_HasOID(hasOID); }
  HRESULT get_OID(LONG* oid) override { return row_->get_OID(oid); }
  HRESULT get_Table(ITable** table) override { return row_->get_Table(table); }
  HRESULT Store() override { return row_->Store(); }
  HRESULT Delete() override { return row_->Delete(); }
  HRESULT get_Class(IObjectClass** objectClass) override { return row_->get_Class(objectClass); }
  HRESULT get_ShapeCopy(IGeometry** shape) override { return row_->get_ShapeCopy(shape); }
  HRESULT get_Shape(IGeometry** shape) override { return row_->get_Shape(shape); }
  HRESULT putref_Shape(IGeometry* shape) override { return row_->putref_Shape(shape); }
  HRESULT get_Extent(IEnvelope** extent) override { return row_->get_Extent(extent); }
  HRESULT get_FeatureType(LONG* type) override { return row_->get_FeatureType(type); }

  // ISchematicFeature, IMireloFeature
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_ElementClass(ISchematicElementClass**) override { return E_NOTIMPL; }
  HRESULT get_SchematicDiagram(IStoredDiagram**) override { return E_NOTIMPL; }
  HRESULT get_SchematicElement(IStoredElement**) override { return E_NOTIMPL; }
  HRESULT get_Diagram(IMireloDiagram**) override { return E_NOTIMPL; }
  HRESULT get_InitialObject(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetAttributeValue(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT SetAttributeValue(BSTR, VARIANT) override { return E_NOTIMPL; }
  HRESULT RemoveAttributeValue(BSTR) override { return E_NOTIMPL; }
  HRESULT get_InitialProperties(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT putref_InitialProperties(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT UpdateShapeFromStore() override { return E_NOTIMPL; }
  HRESULT RestoreInitialGeometry() override { return E_NOTIMPL; }
  HRESULT ApplyAttributes(IEnumSchematicAttribute*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT get_Associations(IEnumMireloFeatureAssociation**) override { return E_NOTIMPL; }
  HRESULT ClearAssociations(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_SubtypeCode(LONG*) override { return E_NOTIMPL; }
  HRESULT put_SubtypeCode(LONG) override { return E_NOTIMPL; }
  HRESULT get_IsInitial(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsInitial(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_UpdateStatus(LONG*) override { return E_NOTIMPL; }
  HRESULT put_UpdateStatus(LONG) override { return E_NOTIMPL; }
  HRESULT get_IsDisplayed(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsDisplayed(VARIANT_BOOL) override { return E_NOTIMPL; }

  // IMireloFeatureImpl: the record alone, and the element it is bound to.
  HRESULT get_Element(IMireloElementImpl** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    ComPtr<IRowBinding> binding;
    uint64_t bits = 0;
    if (FAILED(plain_->QueryInterface(IRowBinding::iid, binding.PutVoid())) ||
        binding->get_Binding(&bits) != S_OK) {
      return S_OK;
    }
    return orvo::ElementOfBinding(bits)->QueryInterface(IMireloElementImpl::iid,
                                                         reinterpret_cast<void**>(element));
  }
  HRESULT GetExtraValue(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT SetExtraValue(BSTR, VARIANT) override { return E_NOTIMPL; }
  HRESULT RemoveExtraValue(BSTR) override { return E_NOTIMPL; }
  HRESULT DeleteRow() override { return row_->Delete(); }
  HRESULT PutRowValue(LONG index, VARIANT value) override { return row_->put_Value(index, value); }
  HRESULT PutRowShape(IGeometry* shape, VARIANT_BOOL store) override {
    const HRESULT hr = row_->putref_Shape(shape);
    return SUCCEEDED(hr) && store == VARIANT_TRUE ? row_->Store() : hr;
  }
  HRESULT GetRowShape(IGeometry** shape) override { return row_->get_ShapeCopy(shape); }
  HRESULT PutRelation(VARIANT_BOOL, BSTR) override { return E_NOTIMPL; }
  HRESULT GetRelation(VARIANT_BOOL, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Modified(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_ID(LONG* id) override { return row_->get_OID(id); }
  HRESULT get_GlobalIDFieldIndex(LONG* index) override {
    if (!index) return E_POINTER;
    *index = -1;
    return S_OK;
  }
  HRESULT SetPrimaryAssociation(LONG, LONG, LONG, LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT SaveEndNodeNames() override { return E_NOTIMPL; }
  HRESULT RestoreEndNodes() override { return E_NOTIMPL; }

 protected:
  // The plain feature's own interfaces of the row and its record.
  HRESULT QueryOther(REFIID riid, void** object) override {
    const bool passed = riid == IRowRecordAttach::iid || riid == IRowValuesExport::iid ||
                        riid == IRowValueWrite::iid || riid == IRowShapeWrite::iid ||
                        riid == IFeatureBuffer::iid || riid == IRowBuffer::iid ||
                        riid == IRow::iid || riid == IObject::iid || riid == IFeature::iid;
    return passed && plain_ ? plain_->QueryInterface(riid, object) : E_NOINTERFACE;
  }

 private:
  ComPtr<IUnknown> plain_;
  IFeature* row_ = nullptr;  // the plain feature's, not counted
};

// The five feature kinds served by RecordFeature while the scope lives.
class ScopedRecordFeatures {
 public:
  ScopedRecordFeatures() {
    for (const CLSID& kind : {CLSID_MireloFeatureNode, CLSID_MireloFeatureLink,
                              CLSID_MireloFeatureDrawing, CLSID_MireloFeatureNodeOnLink,
                              CLSID_MireloFeatureSubLink}) {
      kinds_.push_back(std::make_unique<orvo::testing::ScopedClass<RecordFeature>>(kind));
    }
  }

 private:
  std::vector<std::unique_ptr<orvo::testing::ScopedClass<RecordFeature>>> kinds_;
};

}  // namespace features_test
