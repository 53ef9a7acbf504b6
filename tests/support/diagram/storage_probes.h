// Probes that stand between a diagram and the real storage layer, passing every
// call on and failing the calls a test names:
//
//   StoredDiagramProbe: a stored diagram of the storage layer (IStoredDiagram,
//     IStoredDiagramImpl, IGeoDataset; any other interface is the stored
//     diagram's own). A failure is named by operation and the number of the
//     call it hits, counted from 1 ({"putref_PropertySet", 2}); a failed call
//     writes nothing. It keeps whether each stored-operation write it passed
//     on was given a container.
//   TransactionProbe: a stored dataset's transactions; a failed Begin or
//     Commit is not passed on, so a failed commit leaves its transaction open
//     as the storage's own does. It journals "Begin", "Abort" and "Commit".
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "com/com_object.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "storage/interfaces.h"

namespace orvo::testing {

class StoredDiagramProbe final
    : public com::Object<StoredDiagramProbe, IStoredDiagram, IStoredDiagramImpl, IGeoDataset> {
 public:
  explicit StoredDiagramProbe(IStoredDiagram* stored)
      : stored_(stored), impl_(stored_.As<IStoredDiagramImpl>()), geo_(stored_.As<IGeoDataset>()) {}

  // The call of the operation that fails, and how.
  std::map<std::pair<std::string, int>, HRESULT> failures;
  std::map<std::string, int> counts;
  // For each putref_StoredOperations passed on, whether it was given a container.
  std::vector<bool> containersPut;

  // IStoredDiagram
  HRESULT get_Value(LONG index, VARIANT* value) override { return stored_->get_Value(index, value); }
  HRESULT put_Value(LONG index, VARIANT value) override {
    return Pass("put_Value", [&] { return stored_->put_Value(index, value); });
  }
  HRESULT get_Fields(IFields** fields) override { return stored_->get_Fields(fields); }
  HRESULT get_ID(LONG* id) override { return stored_->get_ID(id); }
  HRESULT Store() override {
    return Pass("Store", [&] { return stored_->Store(); });
  }
  HRESULT get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) override {
    return stored_->get_SchematicDiagramClass(diagramClass);
  }
  HRESULT get_PropertySet(IPropertySet** properties) override {
    return stored_->get_PropertySet(properties);
  }
  HRESULT putref_PropertySet(IPropertySet* properties) override {
    return Pass("putref_PropertySet", [&] { return stored_->putref_PropertySet(properties); });
  }
  HRESULT put_LastModificationDate(DATE date) override {
    return Pass("put_LastModificationDate", [&] { return stored_->put_LastModificationDate(date); });
  }
  HRESULT put_ModifiedBy(BSTR user) override {
    return Pass("put_ModifiedBy", [&] { return stored_->put_ModifiedBy(user); });
  }

  // IStoredDiagramImpl
  HRESULT BeginStorageScope(VARIANT_BOOL forWriting, LONG reserved) override {
    return impl_->BeginStorageScope(forWriting, reserved);
  }
  HRESULT EndStorageScope(LONG reserved) override { return impl_->EndStorageScope(reserved); }
  HRESULT get_NeedsStorageScope(VARIANT_BOOL* needed) override {
    return impl_->get_NeedsStorageScope(needed);
  }
  HRESULT get_LayoutBlob(IMemoryBlobStream** blob) override { return impl_->get_LayoutBlob(blob); }
  HRESULT put_LayoutBlob(IMemoryBlobStream* blob, LONG reserved) override {
    return Pass("put_LayoutBlob", [&] { return impl_->put_LayoutBlob(blob, reserved); });
  }
  HRESULT get_StoredOperations(IStoredOperationContainer** operations) override {
    return Pass("get_StoredOperations", [&] { return impl_->get_StoredOperations(operations); });
  }
  HRESULT putref_StoredOperations(IStoredOperationContainer* operations, LONG reserved) override {
    return Pass("putref_StoredOperations", [&] {
      containersPut.push_back(operations != nullptr);
      return impl_->putref_StoredOperations(operations, reserved);
    });
  }
  HRESULT put_ContextValue(double value, LONG reserved) override {
    return Pass("put_ContextValue", [&] { return impl_->put_ContextValue(value, reserved); });
  }
  HRESULT get_IsReadOnly(VARIANT_BOOL* readOnly) override { return impl_->get_IsReadOnly(readOnly); }
  HRESULT get_DiagramFlag(USHORT* flag) override { return impl_->get_DiagramFlag(flag); }
  HRESULT put_DiagramFlag(USHORT flag, LONG reserved) override {
    return Pass("put_DiagramFlag", [&] { return impl_->put_DiagramFlag(flag, reserved); });
  }
  HRESULT put_Extent(IEnvelope* extent, LONG reserved) override {
    return Pass("put_Extent", [&] { return impl_->put_Extent(extent, reserved); });
  }
  HRESULT put_UpdateValue(ULONG value, LONG reserved) override {
    return Pass("put_UpdateValue", [&] { return impl_->put_UpdateValue(value, reserved); });
  }
  HRESULT get_DiagramObjectClass(IObjectClass** objectClass) override {
    return impl_->get_DiagramObjectClass(objectClass);
  }
  HRESULT get_UpdateValue(ULONG* value) override { return impl_->get_UpdateValue(value); }
  HRESULT get_ContextValue(double* value) override { return impl_->get_ContextValue(value); }
  HRESULT get_StorageScopeDepth(LONG* depth) override { return impl_->get_StorageScopeDepth(depth); }

  // IGeoDataset
  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    return geo_->get_SpatialReference(reference);
  }
  HRESULT get_Extent(IEnvelope** extent) override { return geo_->get_Extent(extent); }

 protected:
  HRESULT QueryOther(REFIID riid, void** object) override {
    return stored_->QueryInterface(riid, object);
  }

 private:
  template <class Call>
  HRESULT Pass(const std::string& operation, Call call) {
    const auto failure = failures.find({operation, ++counts[operation]});
    return failure == failures.end() ? call() : failure->second;
  }

  ComPtr<IStoredDiagram> stored_;
  ComPtr<IStoredDiagramImpl> impl_;
  ComPtr<IGeoDataset> geo_;
};

class TransactionProbe final : public com::Object<TransactionProbe, IStoredDatasetTransaction> {
 public:
  explicit TransactionProbe(IStoredDatasetTransaction* transaction) : transaction_(transaction) {}

  std::map<std::string, HRESULT> failures;
  std::vector<std::string> calls;

  HRESULT Begin(USHORT* token) override {
    calls.emplace_back("Begin");
    const auto failure = failures.find("Begin");
    return failure == failures.end() ? transaction_->Begin(token) : failure->second;
  }
  HRESULT Abort(USHORT token) override {
    calls.emplace_back("Abort");
    return transaction_->Abort(token);
  }
  HRESULT Commit(USHORT token) override {
    calls.emplace_back("Commit");
    const auto failure = failures.find("Commit");
    return failure == failures.end() ? transaction_->Commit(token) : failure->second;
  }

 private:
  ComPtr<IStoredDatasetTransaction> transaction_;
};

}  // namespace orvo::testing
