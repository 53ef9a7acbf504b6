/*
 * Plays a stored diagram from plain fields that a test fills in before a load and reads back after
 * a save. Operations that can be told to fail consult Answer, which looks their name up in
 * `failures`, and setters keep the new value only if the answer is a success. Some calls are also
 * journalled before their outcome is known, so the journals show attempts as well as successes.
 * Scope calls go to `calls` and the journalled writes to `writes`.
 */
#include "support/diagram/loadable_stored_diagram.h"

#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geodatabase/ids.h"
#include "storage/stored_enumerator.h"

namespace orvo::testing {

ComPtr<LoadableStoredDiagram> LoadableStoredDiagram::Make(LONG id) {
  ComPtr<LoadableStoredDiagram> made;
  com::MakeObject(&made);
  made->id = id;
  return made;
}

HRESULT LoadableStoredDiagram::Answer(const char* operation) const {
  // Keys must match the operation name exactly: with failures["Store"] = E_FAIL, Store fails and
  // the other operations still answer S_OK.
  const auto failure = failures.find(operation);
  return failure == failures.end() ? S_OK : failure->second;
}

void LoadableStoredDiagram::SetText(const char16_t* key, const char16_t* text) {
  // Created on first use, so `properties` stays null until a text is set or a set is assigned; a
  // set already there gains the key.
  if (!properties) QvCreateInstance(CLSID_PropertySet, &properties, CLSCTX_INPROC_SERVER);
  properties->SetProperty(BString(key).Get(), Variant(text).Get());
}

HRESULT LoadableStoredDiagram::get_Fields(IFields** out) {
  return fields.CopyTo(out);
}

HRESULT LoadableStoredDiagram::put_Value(LONG index, VARIANT value) {
  // Journalled before the answer: a refused write at index 3 leaves "put_Value 3" in `writes` but
  // no change in `values`.
  writes.push_back("put_Value " + std::to_string(index));
  const HRESULT hr = Answer("put_Value");
  if (SUCCEEDED(hr)) values[index] = Variant(value);
  return hr;
}

HRESULT LoadableStoredDiagram::put_ModifiedBy(BSTR user) {
  // Not journalled; a refused call shows only in modifiedBy keeping its earlier text.
  const HRESULT hr = Answer("put_ModifiedBy");
  if (SUCCEEDED(hr)) modifiedBy = com::View(user);
  return hr;
}

HRESULT LoadableStoredDiagram::put_ContextValue(double value, LONG) {
  const HRESULT hr = Answer("put_ContextValue");
  if (SUCCEEDED(hr)) contextValue = value;
  return hr;
}

HRESULT LoadableStoredDiagram::Store() {
  writes.emplace_back("Store");
  return Answer("Store");
}

HRESULT LoadableStoredDiagram::get_ID(LONG* value) {
  *value = id;
  // The ID has already been written at this point, so the caller receives it even when the call is
  // told to fail.
  return Answer("get_ID");
}

HRESULT LoadableStoredDiagram::get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) {
  *diagramClass = nullptr;
  return S_OK;
}

HRESULT LoadableStoredDiagram::get_PropertySet(IPropertySet** set) {
  const HRESULT hr = Answer("get_PropertySet");
  if (FAILED(hr)) return hr;
  return properties.CopyTo(set);
}

HRESULT LoadableStoredDiagram::putref_PropertySet(IPropertySet* set) {
  writes.emplace_back("putref_PropertySet");
  const HRESULT hr = Answer("putref_PropertySet");
  // The set is replaced only on success, though the attempt is in `writes` either way.
  if (SUCCEEDED(hr)) properties.Assign(set);
  return hr;
}

HRESULT LoadableStoredDiagram::BeginStorageScope(VARIANT_BOOL, LONG) {
  calls.emplace_back("begin scope");
  const HRESULT hr = Answer("BeginStorageScope");
  // Only a begin that succeeded counts, so a refused one needs no matching end.
  if (SUCCEEDED(hr)) ++scopeDepth;
  return hr;
}

HRESULT LoadableStoredDiagram::EndStorageScope(LONG) {
  calls.emplace_back("end scope");
  // Keeps the depth from going below zero. After begin, end, end the depth is 0, the last call
  // gives E_UNEXPECTED, and `calls` still lists all three.
  if (scopeDepth == 0) return E_UNEXPECTED;
  --scopeDepth;
  return S_OK;
}

HRESULT LoadableStoredDiagram::get_NeedsStorageScope(VARIANT_BOOL* needed) {
  *needed = needsScope;
  return S_OK;
}

HRESULT LoadableStoredDiagram::get_LayoutBlob(IMemoryBlobStream** blob) {
  *blob = nullptr;
  // An unset layout is a success with a null blob, which differs from a layout set to no bytes:
  // that one still creates a stream and imports 0 bytes.
  if (!layout) return S_OK;
  ComPtr<IMemoryBlobStream> made;
  HRESULT hr = QvCreateInstance(CLSID_MemoryBlobStream2, &made, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  // The stream is handed over only after the import succeeds; on failure the caller's pointer
  // stays null and `made` releases the stream.
  hr = made->ImportFromMemory(layout->data(), static_cast<ULONG>(layout->size()));
  if (FAILED(hr)) return hr;
  *blob = made.Detach();
  return S_OK;
}

HRESULT LoadableStoredDiagram::get_StoredOperations(IStoredOperationContainer** container) {
  return operations.CopyTo(container);
}

HRESULT LoadableStoredDiagram::get_IsReadOnly(VARIANT_BOOL* value) {
  *value = readOnly;
  return S_OK;
}

HRESULT LoadableStoredDiagram::get_DiagramFlag(USHORT* flag) {
  *flag = diagramFlag;
  return S_OK;
}

HRESULT LoadableStoredDiagram::get_StorageScopeDepth(LONG* depth) {
  *depth = scopeDepth;
  return S_OK;
}

HRESULT LoadableStoredDiagram::get_StoredElements(IEnumStoredElement** elements) {
  // Passes on the result of building the enumerator; `failures` is not consulted here.
  return storage::MakeStoredEnumerator(storedElements, elements);
}

HRESULT LoadableStoredDiagram::get_SpatialReference(ISpatialReference** reference) {
  // A failure told for this operation returns before the caller's pointer is written.
  const HRESULT hr = Answer("get_SpatialReference");
  if (FAILED(hr)) return hr;
  return spatialReference.CopyTo(reference);
}

}  // namespace orvo::testing
