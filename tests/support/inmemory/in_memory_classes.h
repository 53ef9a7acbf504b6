// Concrete classes on the in-memory bases, standing as the library's derived
// workspace and feature classes stand on them: each is a COM object of its own
// that hands out every interface of its base. The class records the calls of
// its notification hooks and can be told to refuse them.
#pragma once

#include <string>
#include <vector>

#include "com/com_object.h"
#include "inmemory/class_base.h"
#include "inmemory/workspace_base.h"

namespace inmemory::testing {

class TestWorkspace final : public com::Object<TestWorkspace, INoPersistInVardisDocument>,
                            public InMemoryWorkspaceBase {
  using Object = com::Object<TestWorkspace, INoPersistInVardisDocument>;

 public:
  using Object::AddRef;
  using Object::QueryInterface;
  using Object::Release;

  using InMemoryWorkspaceBase::Dirty;
  using InMemoryWorkspaceBase::Registry;

 protected:
  IUnknown* Controller() override { return Controlling(); }
  HRESULT QueryOther(REFIID riid, void** object) override {
    return QueryBaseInterface(riid, object);
  }
};

class TestClass final : public com::Object<TestClass, IFeatureClassExtension>,
                        public InMemoryClassBase {
  using Object = com::Object<TestClass, IFeatureClassExtension>;

 public:
  using Object::AddRef;
  using Object::QueryInterface;
  using Object::Release;

  // What a derived class reaches of its base.
  using InMemoryClassBase::ClassExtent;
  using InMemoryClassBase::CreateFieldValues;
  using InMemoryClassBase::CreateOwnRowBuffer;
  using InMemoryClassBase::CreateRecord;
  using InMemoryClassBase::ForEachRecord;
  using InMemoryClassBase::GetRecordBinding;
  using InMemoryClassBase::HighestOid;
  using InMemoryClassBase::InsertOwnRecord;
  using InMemoryClassBase::Layout;
  using InMemoryClassBase::LinkRecord;
  using InMemoryClassBase::PutSpatialReference;
  using InMemoryClassBase::QueryWKSEnvelope;
  using InMemoryClassBase::Records;
  using InMemoryClassBase::RowFactoryHold;
  using InMemoryClassBase::SetRecordBinding;
  using InMemoryClassBase::SpatialReference;
  using InMemoryClassBase::UseBindingField;
  using InMemoryClassBase::WriteRecord;

  // The hooks called, in order: "store", "update", "change", "create", "deleting".
  std::vector<std::string> calls;
  HRESULT store_answer = S_OK;
  HRESULT update_answer = S_OK;
  HRESULT deleting_answer = S_OK;

  HRESULT NotifyStore(IObject*) override { return Called("store", store_answer); }
  HRESULT NotifyUpdate(IObject*) override { return Called("update", update_answer); }
  HRESULT NotifyChange(IObject*) override { return Called("change", S_OK); }
  HRESULT NotifyCreate(IObject*) override { return Called("create", S_OK); }

 protected:
  IUnknown* Controller() override { return Controlling(); }
  HRESULT QueryOther(REFIID riid, void** object) override {
    return QueryBaseInterface(riid, object);
  }
  HRESULT OnRowDeleting(IRow*) override { return Called("deleting", deleting_answer); }

 private:
  HRESULT Called(const char* what, HRESULT answer) {
    calls.emplace_back(what);
    return answer;
  }
};

}  // namespace inmemory::testing
