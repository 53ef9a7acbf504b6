// StorageDouble: a storage object for the dataset's tests. It answers the three
// storage interfaces the dataset calls, with the release, older-release flag and
// dataset ID a test sets, and records what it is asked. Its workspace records
// the release notice of a dataset that goes.
//
//   ComPtr<StorageDouble> storage = StorageDouble::Make();
//   storage->release = 5;
#pragma once

#include <map>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/com_object.h"
#include "com/text.h"
#include "host/geodatabase/ids.h"
#include "storage/interfaces.h"
#include "support/dataset/database_lock_doubles.h"
#include "support/dataset/workspace_second_name.h"
#include "support/geodatabase/dataset_part.h"

namespace orvo::testing {

// The workspace of the storage double, and a workspace of a source's database
// for imports: a host workspace that answers its type (a local database unless
// a test sets another, such as kWorkspaceRemoteDatabase), its path (empty: a
// database in memory), its name (IDataset) and, when a test sets one, the
// second name of a remote database; the release notice, which it records; and,
// when a test has it list them, the locks of a remote database. Every call but
// the release notice is written into `recorder`, which fails any of them by
// operation ("get_Type", "get_PathName", "IDataset.get_Name", "get_SecondName",
// "get_Locks", "Locks.Reset", "Locks.Next").
class WorkspaceDouble final
    : public com::Object<WorkspaceDouble, IWorkspace, ISchematicDatasetReleaseNotice> {
 public:
  std::vector<LONG> released;  // the IDs of the datasets that told it they go
  LONG type = kWorkspaceLocalDatabase;
  std::u16string path;
  CallRecorder recorder;
  DatabaseLocksPart locks{Controlling(), &recorder};
  DatasetPart dataset{Controlling(), &recorder, kDatasetContainer};  // answered unless told not to
  WorkspaceSecondNamePart secondName{Controlling(), &recorder};      // answered when told to

  WorkspaceDouble() { dataset.ownerIsWorkspace = true; }

  HRESULT DatasetReleased(LONG datasetId) override {
    released.push_back(datasetId);
    return S_OK;
  }
  HRESULT get_Type(LONG* out) override {
    if (!out) return E_POINTER;
    *out = type;
    return recorder.Told("get_Type");
  }
  HRESULT get_PathName(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const HRESULT hr = recorder.Told("get_PathName");
    if (FAILED(hr)) return hr;
    *out = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT get_ConnectionProperties(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT get_WorkspaceFactory(IWorkspaceFactory**) override { return E_NOTIMPL; }
  HRESULT get_Datasets(LONG, IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT IsDirectory(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Exists(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
  HRESULT AddAggregatedWorkspace(IWorkspace*) override { return E_NOTIMPL; }

 protected:
  HRESULT QueryOther(REFIID riid, void** object) override {
    IUnknown* part = nullptr;
    if (riid == IDatabaseLocks::iid && locks.listing != LockListing::kNotAnswered) {
      part = static_cast<IDatabaseLocks*>(&locks);
    } else if (riid == IDataset::iid && dataset.answered) {
      part = static_cast<IDataset*>(&dataset);
    } else if (riid == IWorkspaceSecondName::iid && secondName.answered) {
      part = static_cast<IWorkspaceSecondName*>(&secondName);
    }
    if (!part) return E_NOINTERFACE;
    *object = part;
    part->AddRef();
    return S_OK;
  }
};

namespace storage_detail {

// ISchematicDBDataset and IStoredDataset both have a PassThrough: each part
// records its own.
struct DBDatasetPart : ISchematicDBDataset {
  HRESULT PassThrough(IUnknown* argument) final { return DBDatasetPassThrough(argument); }
  virtual HRESULT DBDatasetPassThrough(IUnknown* argument) = 0;
};
struct StoredDatasetPart : IStoredDataset {
  HRESULT PassThrough(IUnknown* argument) final { return StoredDatasetPassThrough(argument); }
  virtual HRESULT StoredDatasetPassThrough(IUnknown* argument) = 0;
};

}  // namespace storage_detail

class StorageDouble final
    : public com::Object<StorageDouble, storage_detail::DBDatasetPart,
                         storage_detail::StoredDatasetPart, ISchematicDatabaseRelease,
                         ISchematicDBDiagramClassContainer, ISchematicDBElementClassContainer> {
 public:
  static ComPtr<StorageDouble> Make() {
    ComPtr<StorageDouble> storage;
    com::MakeObject(&storage);
    return storage;
  }

  // What the double answers.
  LONG release = 4;
  VARIANT_BOOL older = VARIANT_FALSE;
  LONG id = 7;
  HRESULT releaseAnswer = S_OK;    // of get_Release
  HRESULT afterSaveAnswer = S_OK;  // of ISchematicDatabaseRelease::AfterSchemaSave
  ComPtr<WorkspaceDouble> workspace = MakeWorkspace();
  // The stored diagram tables by template ID, the stored element classes by class ID.
  std::map<LONG, ComPtr<IStoredDiagramTable>> diagramTables;
  std::map<LONG, ComPtr<IStoredElementClass>> elementClasses;

  // What it was asked.
  std::vector<IUnknown*> dbPassThroughs;
  std::vector<IUnknown*> storedPassThroughs;
  int releaseAfterSaves = 0;
  std::vector<LONG> storedAfterSaves;
  std::vector<LONG> diagramTableLookups;
  // Answered as the storage's transactions when a test sets it.
  ComPtr<IStoredDatasetTransaction> transactions;

  // ISchematicDBDataset
  HRESULT get_Workspace(IWorkspace** out) override {
    if (!out) return E_POINTER;
    *out = workspace.Get();
    if (*out) (*out)->AddRef();
    return S_OK;
  }
  HRESULT get_ID(LONG* out) override {
    if (!out) return E_POINTER;
    *out = id;
    return S_OK;
  }
  HRESULT CreateDataSourceRow(BSTR, IUID*, IMemoryBlobStream*, IStoredDataSource**) override {
    return E_NOTIMPL;
  }
  HRESULT DBDatasetPassThrough(IUnknown* argument) override {
    dbPassThroughs.push_back(argument);
    return S_FALSE;
  }
  HRESULT CreateDiagramClassTable(BSTR, IFields*, IUID*, IUID*, BSTR,
                                  IStoredDiagramTable**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateElementClassTable(BSTR, LONG, IFields*, IUID*, IUID*, BSTR,
                                  IStoredElementClass**) override {
    return E_NOTIMPL;
  }

  // IStoredDataset: the first "%d" becomes the dataset's ID.
  HRESULT FormatTableName(BSTR nameTemplate, BSTR* name) override {
    std::u16string text(com::View(nameTemplate));
    if (const size_t at = text.find(u"%d"); at != std::u16string::npos) {
      const std::string number = std::to_string(id);
      text.replace(at, 2, std::u16string(number.begin(), number.end()));
    }
    *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return S_OK;
  }
  HRESULT get_LegacyModelStream(IMemoryBlob**) override { return E_NOTIMPL; }
  HRESULT AfterSchemaSave(LONG reserved) override {
    storedAfterSaves.push_back(reserved);
    return E_FAIL;  // not looked at by the dataset
  }
  HRESULT OpenTable(BSTR, ITable**) override { return E_NOTIMPL; }
  // Answers IStoredDataset and ISchematicDatabaseRelease alike.
  HRESULT get_IsOlderRelease(VARIANT_BOOL* out) override {
    if (!out) return E_POINTER;
    *out = older;
    return S_OK;
  }
  HRESULT ProposeTableName(BSTR, VARIANT_BOOL, BSTR*) override { return E_NOTIMPL; }
  HRESULT StoredDatasetPassThrough(IUnknown* argument) override {
    storedPassThroughs.push_back(argument);
    return S_FALSE;
  }

  // ISchematicDatabaseRelease
  HRESULT get_MinorRelease(LONG*) override { return E_NOTIMPL; }
  HRESULT get_BugfixRelease(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Release(LONG* out) override {
    if (!out) return E_POINTER;
    *out = release;
    return releaseAnswer;
  }
  HRESULT get_CurrentRelease(LONG*) override { return E_NOTIMPL; }
  HRESULT AfterSchemaSave() override {
    ++releaseAfterSaves;
    return afterSaveAnswer;
  }

  // ISchematicDBDiagramClassContainer: the stored diagram tables by ID only.
  HRESULT get_StoredDiagramTables(IEnumStoredDiagramTable**) override { return E_NOTIMPL; }
  HRESULT GetStoredDiagramTable(LONG templateId, IStoredDiagramTable** table) override {
    diagramTableLookups.push_back(templateId);
    *table = nullptr;
    const auto found = diagramTables.find(templateId);
    if (found == diagramTables.end()) return S_FALSE;
    return found->second.CopyTo(table);
  }
  HRESULT GetStoredDiagramTableByName(BSTR, IStoredDiagramTable**) override { return E_NOTIMPL; }

  // ISchematicDBElementClassContainer: the stored element classes by ID only.
  HRESULT get_StoredElementClasses(IEnumStoredElementClass**) override { return E_NOTIMPL; }
  HRESULT GetStoredElementClass(LONG classId, IStoredElementClass** storedClass) override {
    *storedClass = nullptr;
    const auto found = elementClasses.find(classId);
    if (found == elementClasses.end()) return S_FALSE;
    return found->second.CopyTo(storedClass);
  }
  HRESULT GetStoredElementClassByName(BSTR, IStoredElementClass**) override { return E_NOTIMPL; }

 protected:
  HRESULT QueryOther(REFIID riid, void** object) override {
    if (riid != IStoredDatasetTransaction::iid || !transactions) return E_NOINTERFACE;
    *object = transactions.Get();
    transactions->AddRef();
    return S_OK;
  }

 private:
  static ComPtr<WorkspaceDouble> MakeWorkspace() {
    ComPtr<WorkspaceDouble> made;
    com::MakeObject(&made);
    return made;
  }
};

// A storage object that answers ISchematicDBDataset alone.
class StorageWithoutRelease final : public com::Object<StorageWithoutRelease, ISchematicDBDataset> {
 public:
  HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  HRESULT CreateDataSourceRow(BSTR, IUID*, IMemoryBlobStream*, IStoredDataSource**) override {
    return E_NOTIMPL;
  }
  HRESULT PassThrough(IUnknown*) override { return E_NOTIMPL; }
  HRESULT CreateDiagramClassTable(BSTR, IFields*, IUID*, IUID*, BSTR,
                                  IStoredDiagramTable**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateElementClassTable(BSTR, LONG, IFields*, IUID*, IUID*, BSTR,
                                  IStoredElementClass**) override {
    return E_NOTIMPL;
  }
};

}  // namespace orvo::testing
