// Design mode and the schema save of the dataset, and the plain operations of
// ISchematicDataset that the storage object answers.
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/kept_failure.h"
#include "dataset/schema_steps.h"
#include "dataset/schematic_data_source.h"
#include "dataset/schematic_dataset.h"
#include "interfaces/error_codes.h"

namespace orvo {
namespace {

// One schema save running for as long as it lives.
class SaveDepth {
 public:
  explicit SaveDepth(int& depth) : depth_(depth) { ++depth_; }
  ~SaveDepth() { --depth_; }
  SaveDepth(const SaveDepth&) = delete;
  SaveDepth& operator=(const SaveDepth&) = delete;

 private:
  int& depth_;
};

}  // namespace

HRESULT SchematicDataset::get_ID(LONG* id) {
  return storage_ ? storage_->get_ID(id) : E_FAIL;
}

HRESULT SchematicDataset::GetDBDatasetWorkspace(IWorkspace** workspace) {
  return storage_ ? storage_->get_Workspace(workspace) : E_FAIL;
}

HRESULT SchematicDataset::PassThroughToDBDataset(IUnknown* argument) {
  return storage_ ? storage_->PassThrough(argument) : E_FAIL;
}

HRESULT SchematicDataset::get_SchemaModified(VARIANT_BOOL* modified) {
  if (!modified) return E_POINTER;
  *modified = schemaModified_;
  return S_OK;
}

HRESULT SchematicDataset::put_SchemaModified(VARIANT_BOOL modified) {
  // The class writers of a running save mark the dataset from inside it: the
  // save clears the flag at its end, and a second save would write the same
  // classes again.
  if (saveDepth_ > 0) {
    schemaModified_ = modified;
    return S_OK;
  }
  // Outside a design session every change is saved at once; the save clears the flag.
  if (!InDesignMode()) return SaveSchema(5, VARIANT_FALSE);
  if (modified == VARIANT_TRUE) FireSchemaModified(AsParent());
  schemaModified_ = modified;
  return S_OK;
}

HRESULT SchematicDataset::SaveSchema(LONG, VARIANT_BOOL force) {
  if (!storage_) return E_FAIL;
  ComPtr<IStoredDataset> stored = storage_.As<IStoredDataset>();
  ComPtr<ISchematicDatabaseRelease> release = storage_.As<ISchematicDatabaseRelease>();
  if (stored) {
    VARIANT_BOOL older = VARIANT_FALSE;
    stored->get_IsOlderRelease(&older);
    if (older) return ReportError(SCH_E_READ_ONLY, kReadOnlyReportInterface);
  }
  const bool forced = force == VARIANT_TRUE;
  const SchemaSteps& steps = CurrentSchemaSteps();
  KeptFailure failure;
  {
    // Left on every way out, so that neither a step that throws nor a save
    // from inside this one ends the marking-only mode of this save.
    const SaveDepth saving(saveDepth_);
    failure.Record(Guarded([&] { return steps.saveDataSources(*this); }));
    failure.Record(Guarded([&] { return steps.saveElementClasses(*this, forced); }));
    failure.Record(Guarded([&] { return steps.saveDiagramClasses(*this, forced); }));
    if (release) failure.Record(release->AfterSchemaSave());
  }
  if (stored) stored->AfterSchemaSave(0);
  schemaModified_ = VARIANT_FALSE;
  return failure.Raise();
}

HRESULT SchematicDataset::get_DefaultSchematicDataSource(ISchematicDataSource** dataSource) {
  if (!dataSource) return E_POINTER;
  *dataSource = nullptr;
  if (defaultDataSource_) {
    defaultDataSource_->AddRef();
    *dataSource = defaultDataSource_;
    return S_OK;
  }
  // Whatever the lookup answers, the call succeeds: a dataset without the data
  // source, or without storage, simply has no default one.
  Guarded([&] {
    BString name(kCurrentDataSourceName);
    return GetSchematicDataSource(name.Get(), dataSource);
  });
  defaultDataSource_ = *dataSource;
  return S_OK;
}

HRESULT SchematicDataset::get_DesignMode(VARIANT_BOOL* designMode) {
  if (!designMode) return E_POINTER;
  *designMode = designMode_;
  return S_OK;
}

HRESULT SchematicDataset::put_DesignMode(VARIANT_BOOL designMode) {
  designMode_ = designMode;
  return S_OK;
}

}  // namespace orvo
