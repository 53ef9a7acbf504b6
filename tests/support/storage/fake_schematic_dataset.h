// FakeSchematicDataset: stands for the library's SchematicDataset class in the
// storage tests. It takes its storage object as the dataset does (refusing a
// release above 4 and reading the older-release flag), records how many objects
// were made, and gives the workspace's release notice as it goes.
//
//   FakeSchematicDatasetClass registration;  // serves CLSID_SchematicDataset
#pragma once

#include <atomic>

#include "com/class_table.h"
#include "com/com_object.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"
#include "interfaces/schematic_dataset.h"
#include "storage/interfaces.h"

namespace storage_test {

// Lives around one storage object: putref_DBDataset takes it, and the ID, the workspace and
// PassThrough are then answered from it. Before that those three give E_FAIL.
class FakeSchematicDataset final
    : public com::Object<FakeSchematicDataset, ISchematicDataset, ISchematicDatasetImpl> {
 public:
  // Counts up only, over the whole process, so a test compares it with an earlier reading or
  // resets it through the reference.
  static std::atomic<int>& Made() {
    static std::atomic<int> made{0};
    return made;
  }
  // Goes up in the constructor and down in the destructor; a value back at its starting point
  // shows that no fake made since is still held.
  static std::atomic<int>& Live() {
    static std::atomic<int> live{0};
    return live;
  }

  FakeSchematicDataset() {
    ++Made();
    ++Live();
  }
  // Members outlive the destructor's body, so storage_ can still be asked for the workspace and ID
  // here. A fake that never took a storage gives no notice. The ID starts at -2 as a mark for "not
  // told": if get_ID leaves it so, the notice is skipped, as it is for a workspace that does not
  // answer the notice interface.
  ~FakeSchematicDataset() override {
    --Live();
    if (!storage_) return;
    ComPtr<IWorkspace> workspace;
    LONG id = -2;
    storage_->get_Workspace(workspace.Put());
    storage_->get_ID(&id);
    ComPtr<ISchematicDatasetReleaseNotice> notice = workspace.As<ISchematicDatasetReleaseNotice>();
    if (notice && id != -2) notice->DatasetReleased(id);
  }

  bool LegacyModelPending() const { return legacy_; }

  // ISchematicDatasetImpl
  HRESULT putref_DBDataset(ISchematicDBDataset* storage) override {
    // This interface is required: a null storage, or one that does not answer it, is refused with
    // E_UNEXPECTED.
    ComPtr<ISchematicDatabaseRelease> release;
    if (!storage ||
        FAILED(storage->QueryInterface(ISchematicDatabaseRelease::iid, release.PutVoid()))) {
      return E_UNEXPECTED;
    }
    LONG number = 0;
    release->get_Release(&number);
    // Release 4 is still taken and 5 is refused. The check comes before legacy_ and storage_
    // change, so a refused storage leaves the fake as it was.
    if (number > 4) return SCH_E_STORAGE_RELEASE_TOO_NEW;
    // This interface is optional: a storage without it is taken all the same, and legacy_ keeps
    // its value, false on a new fake.
    ComPtr<IStoredDataset> stored;
    if (SUCCEEDED(storage->QueryInterface(IStoredDataset::iid, stored.PutVoid()))) {
      VARIANT_BOOL older = VARIANT_FALSE;
      stored->get_IsOlderRelease(&older);
      legacy_ = older != VARIANT_FALSE;
    }
    storage_.Assign(storage);
    return S_OK;
  }
  HRESULT get_DBDataset(ISchematicDBDataset** storage) override { return storage_.CopyTo(storage); }
  HRESULT get_LegacyModelPending(VARIANT_BOOL* pending) override {
    if (!pending) return E_POINTER;
    *pending = legacy_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_MireloWorkspace(IMireloWorkspaceImpl**) override { return E_NOTIMPL; }
  HRESULT GetSchematicDataSourceByID(LONG, ISchematicDataSource**) override { return E_NOTIMPL; }
  // Remembers the ID asked for; the fake has no templates.
  static LONG& AskedDiagramClassId() {
    // Shared by all fakes and kept after they are gone, so a test sets it before the call it wants
    // to observe. It reads -2 until an ID is asked for.
    static LONG id = -2;
    return id;
  }
  // Notes the ID before failing, so a test can tell that the request arrived although no diagram
  // class comes back.
  HRESULT GetSchematicDiagramClassByID(LONG id, ISchematicDiagramClass**) override {
    AskedDiagramClassId() = id;
    return E_NOTIMPL;
  }
  HRESULT GetSchematicElementClassByID(LONG, ISchematicElementClass**) override {
    return E_NOTIMPL;
  }
  HRESULT GetChildObjectClasses(IUnknown*, IEnumSchematicObjectClass**) override {
    return E_NOTIMPL;
  }
  HRESULT GetChildDiagramClasses(ISchematicDiagramClass*, IEnumSchematicDiagramClass**) override {
    return E_NOTIMPL;
  }
  HRESULT GetChildElementClasses(ISchematicElementClass*, IEnumSchematicElementClass**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateSchematicUserDispatch(BSTR, ISchematicUserDispatch**) override { return E_NOTIMPL; }
  HRESULT CreateSchematicDiagramClassEntry(ISchematicDiagramClass*, ISchematicElementClass*,
                                           ISchematicDiagramClassEntry**) override {
    return E_NOTIMPL;
  }
  HRESULT get_IsLoaded(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Migrate(LONGLONG, VARIANT_BOOL, LONG, LONGLONG, LONG, LONGLONG, IUnknown*) override {
    return E_NOTIMPL;
  }
  // Hands the argument on to the storage unchanged; a storage that does not answer IStoredDataset
  // gives E_FAIL too.
  HRESULT PassThrough(IUnknown* argument) override {
    ComPtr<IStoredDataset> stored = storage_.As<IStoredDataset>();
    return stored ? stored->PassThrough(argument) : E_FAIL;
  }

  // ISchematicDataset
  HRESULT get_ID(LONG* id) override { return storage_ ? storage_->get_ID(id) : E_FAIL; }
  HRESULT get_Workspace(IWorkspace** workspace) override {
    return storage_ ? storage_->get_Workspace(workspace) : E_FAIL;
  }
  HRESULT get_SchemaModified(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_SchemaModified(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT SaveSchema(LONG, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_MireloDiagrams(IEnumMireloDiagram**) override { return E_NOTIMPL; }
  HRESULT CreateSchematicDiagramClass(BSTR, ISchematicDiagramClass**) override { return E_NOTIMPL; }
  HRESULT CreateSchematicElementClass(BSTR, LONG, ISchematicElementClass**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateSchematicDataSource(BSTR, ISchematicConnection*, ISchematicDataSource**) override {
    return E_NOTIMPL;
  }
  HRESULT get_DefaultSchematicDataSource(ISchematicDataSource**) override { return E_NOTIMPL; }
  HRESULT get_DesignMode(VARIANT_BOOL* designMode) override {
    if (!designMode) return E_POINTER;
    *designMode = designMode_;
    return S_OK;
  }
  // Keeps the value just as given, in this object only; the storage is not told.
  HRESULT put_DesignMode(VARIANT_BOOL designMode) override {
    designMode_ = designMode;
    return S_OK;
  }

 private:
  // Held until the fake goes, because the destructor's release notice is made from it.
  ComPtr<ISchematicDBDataset> storage_;
  bool legacy_ = false;
  VARIANT_BOOL designMode_ = VARIANT_FALSE;
};

// Serves CLSID_SchematicDataset with the fake for as long as it lives.
class FakeSchematicDatasetClass {
 public:
  // The class table holds its own reference to the factory, so the local one may go when the
  // constructor ends. REGCLS_MULTIPLEUSE lets the one registration serve any number of creations.
  FakeSchematicDatasetClass() {
    ComPtr<IUnknown> factory;
    com::CreateComInstance<com::ClassFactory<FakeSchematicDataset>>(nullptr, IUnknown::iid,
                                                                    factory.PutVoid());
    CoRegisterClassObject(CLSID_SchematicDataset, factory.Get(), CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &cookie_);
  }
  // Ends only the serving of new requests; fakes already made live on under their own reference
  // counts.
  ~FakeSchematicDatasetClass() { CoRevokeClassObject(cookie_); }
  // A copy would hold the same cookie and revoke the registration a second time.
  FakeSchematicDatasetClass(const FakeSchematicDatasetClass&) = delete;
  FakeSchematicDatasetClass& operator=(const FakeSchematicDatasetClass&) = delete;

 private:
  DWORD cookie_ = 0;
};

}  // namespace storage_test
