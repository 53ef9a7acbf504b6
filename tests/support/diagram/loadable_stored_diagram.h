// LoadableStoredDiagram: the stored diagram a diagram loads from, with what
// a test sets: ID, read-only state, diagram flag, spatial reference, property
// set ("FLAG_ROOT", "FLAG_END", "LastAlgoCLSID"), layout bytes, stored
// operations and whether it asks for a storage scope. It journals the scope
// calls ("begin scope", "end scope"), keeps the scope depth, and fails the
// operations a test names. Of what a save writes it keeps the field values by
// index, the user and the context value, and journals "put_Value <index>",
// "Store" and "putref_PropertySet" into `writes`; its other writes answer
// S_OK unless told to fail. It answers the fields a test gives.
//
// It fails the operations a test names:
//
//   ComPtr<LoadableStoredDiagram> stored = LoadableStoredDiagram::Make(42);
//   stored->layout = {0x01, 0x00};
//   stored->failures["get_SpatialReference"] = E_FAIL;
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "com/com_object.h"
#include "framework/variant.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/core_interfaces.h"
#include "interfaces/object_classes.h"
#include "storage/interfaces.h"

namespace orvo::testing {

class LoadableStoredDiagram final
    : public com::Object<LoadableStoredDiagram, IStoredDiagram, IStoredDiagramImpl, IGeoDataset,
                         IStoredDiagramElements> {
 public:
  static ComPtr<LoadableStoredDiagram> Make(LONG id);

  LONG id = 42;
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  USHORT diagramFlag = 0;
  VARIANT_BOOL needsScope = VARIANT_FALSE;
  ComPtr<ISpatialReference> spatialReference;
  ComPtr<IPropertySet> properties;
  // The layout blob's bytes; none when unset.
  std::optional<std::vector<BYTE>> layout;
  ComPtr<IStoredOperationContainer> operations;
  std::map<std::string, HRESULT> failures;
  std::vector<std::string> calls;
  LONG scopeDepth = 0;
  ComPtr<IFields> fields;
  std::map<LONG, Variant> values;
  std::vector<std::string> writes;
  std::u16string modifiedBy;
  // The stored elements its walk hands out, in order.
  std::vector<ComPtr<IStoredElement>> storedElements;
  double contextValue = -1;

  // Sets a text property (a new property set when there is none).
  void SetText(const char16_t* key, const char16_t* text);

  // IStoredDiagram
  HRESULT get_Value(LONG, VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_Value(LONG index, VARIANT value) override;
  HRESULT get_Fields(IFields** fields) override;
  HRESULT get_ID(LONG* value) override;
  HRESULT Store() override;
  HRESULT get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) override;
  HRESULT get_PropertySet(IPropertySet** set) override;
  HRESULT putref_PropertySet(IPropertySet* set) override;
  HRESULT put_LastModificationDate(DATE) override { return Answer("put_LastModificationDate"); }
  HRESULT put_ModifiedBy(BSTR user) override;

  // IStoredDiagramImpl
  HRESULT BeginStorageScope(VARIANT_BOOL forWriting, LONG reserved) override;
  HRESULT EndStorageScope(LONG reserved) override;
  HRESULT get_NeedsStorageScope(VARIANT_BOOL* needed) override;
  HRESULT get_LayoutBlob(IMemoryBlobStream** blob) override;
  HRESULT put_LayoutBlob(IMemoryBlobStream*, LONG) override { return Answer("put_LayoutBlob"); }
  HRESULT get_StoredOperations(IStoredOperationContainer** container) override;
  HRESULT putref_StoredOperations(IStoredOperationContainer*, LONG) override {
    return Answer("putref_StoredOperations");
  }
  HRESULT put_ContextValue(double value, LONG) override;
  HRESULT get_IsReadOnly(VARIANT_BOOL* value) override;
  HRESULT get_DiagramFlag(USHORT* flag) override;
  HRESULT put_DiagramFlag(USHORT flag, LONG) override {
    const HRESULT hr = Answer("put_DiagramFlag");
    if (SUCCEEDED(hr)) diagramFlag = flag;
    return hr;
  }
  HRESULT put_Extent(IEnvelope*, LONG) override { return Answer("put_Extent"); }
  HRESULT put_UpdateValue(ULONG, LONG) override { return Answer("put_UpdateValue"); }
  HRESULT get_DiagramObjectClass(IObjectClass**) override { return E_NOTIMPL; }
  HRESULT get_UpdateValue(ULONG*) override { return E_NOTIMPL; }
  HRESULT get_ContextValue(double*) override { return E_NOTIMPL; }
  HRESULT get_StorageScopeDepth(LONG* depth) override;

  // IStoredDiagramElements
  HRESULT get_StoredElements(IEnumStoredElement** elements) override;

  // IGeoDataset
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  HRESULT get_Extent(IEnvelope**) override { return E_NOTIMPL; }

 private:
  // The failure set for the operation, else S_OK.
  HRESULT Answer(const char* operation) const;
};

}  // namespace orvo::testing
