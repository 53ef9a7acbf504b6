// The search for the data sources nothing uses: named by no template, element
// class or query attribute, and carried by no stored element or association
// row. The built-in "CURRENTDS" is never reported.
#include <string>
#include <unordered_set>
#include <vector>

#include "com/format.h"
#include "com/resources.h"
#include "dataset/dataset_helpers.h"
#include "dataset/schematic_data_source.h"
#include "dataset/schematic_dataset.h"
#include "dataset/stored_row_search.h"
#include "frame/enum_interface.h"
#include "frame/server_module.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/carto/interfaces.h"
#include "module/string_table.h"

namespace orvo {
namespace {

using DataSourceEnumerator = EnumInterface<IEnumSchematicDataSource, ISchematicDataSource, 4>;

// What the search found in use. The stop rules count only what stands for a
// data source of the registry: the IDs of stored ones (0 while "CURRENTDS" is
// registered) and the names of those not stored yet. A stale ID in a row, that
// no data source has, never ends the search early.
class UsedDataSources {
 public:
  explicit UsedDataSources(const std::vector<ComPtr<ISchematicDataSource>>& registered) {
    for (const ComPtr<ISchematicDataSource>& dataSource : registered) {
      const LONG id = IdOf(dataSource.Get());
      if (id >= 0) {
        registeredIds_.insert(id);
      } else {
        registeredNames_.insert(NameOf(dataSource.Get()));
      }
    }
    registeredCount_ = registered.size();
    NoteId(0);  // the built-in data source is always in use
  }

  void Note(ISchematicDataSource* dataSource) {
    const LONG id = IdOf(dataSource);
    if (id >= 0) {
      NoteId(id);
    } else if (usedNames_.insert(NameOf(dataSource)).second &&
               registeredNames_.count(NameOf(dataSource)) != 0) {
      ++accounted_;
    }
  }
  // Answers whether `id` was new.
  bool NoteId(LONG id) {
    if (!usedIds_.insert(id).second) return false;
    if (registeredIds_.count(id) != 0) ++accounted_;
    return true;
  }
  bool AllAccounted() const { return accounted_ >= registeredCount_; }
  bool IsUnused(ISchematicDataSource* dataSource) const {
    const LONG id = IdOf(dataSource);
    return id >= 0 ? usedIds_.count(id) == 0 : usedNames_.count(NameOf(dataSource)) == 0;
  }

 private:
  static LONG IdOf(ISchematicDataSource* dataSource) {
    LONG id = -2;
    return SUCCEEDED(dataSource->get_ID(&id)) ? id : -2;
  }
  static std::u16string NameOf(ISchematicDataSource* dataSource) {
    BString name;
    dataSource->get_Name(name.Put());
    return std::u16string(name.View());
  }

  std::unordered_set<LONG> registeredIds_, usedIds_;
  std::unordered_set<std::u16string> registeredNames_, usedNames_;
  size_t registeredCount_ = 0;
  size_t accounted_ = 0;
};

// The caller's cancel tracker and its step progressor, either of them absent.
class SearchProgress {
 public:
  explicit SearchProgress(IUnknown* tracker) {
    if (tracker) tracker->QueryInterface(ICancelTracker::iid, tracker_.PutVoid());
  }
  bool Cancelled() const {
    if (!tracker_) return false;
    VARIANT_BOOL goOn = VARIANT_TRUE;
    tracker_->Continue(&goOn);
    return goOn == VARIANT_FALSE;
  }
  // Two steps per stored element class, one before each of its searches.
  void Show(LONG storedClasses) {
    if (!tracker_ || storedClasses <= 0) return;
    ComPtr<IUnknown> progressor;
    tracker_->get_Progressor(progressor.Put());
    if (progressor) progressor->QueryInterface(IStepProgressor::iid, progressor_.PutVoid());
    if (!progressor_) return;
    const OLECHAR* text = nullptr;
    const int length = LoadStringW(ServerModule::Current().ResourceModule(),
                                   kIdsSearchUnusedDataSources, reinterpret_cast<LPWSTR>(&text), 0);
    BString message(std::u16string_view(text ? text : u"", length > 0 ? length : 0));
    progressor_->put_Message(message.Get());
    progressor_->put_MinRange(0);
    progressor_->put_StepValue(1);
    progressor_->put_Position(0);
    progressor_->put_MaxRange(2 * storedClasses);
    progressor_->Show();
  }
  void Step() {
    if (progressor_) progressor_->Step();
  }
  bool Tracks() const { return tracker_ != nullptr; }

 private:
  ComPtr<ICancelTracker> tracker_;
  ComPtr<IStepProgressor> progressor_;
};

// Reads the data-source IDs of the rows of one stored table; E_ABORT when the
// tracker asks to stop.
HRESULT ReadStoredIds(ITable* table, IQueryFilter* filter, UsedDataSources& used,
                      const SearchProgress& progress) {
  ComPtr<ICursor> cursor;
  HRESULT hr = SearchKeepingErrorInfo(table, filter, &cursor);
  if (FAILED(hr)) return hr;
  LONG at = -1;
  BString column(kDataSourceIdColumn);
  if (FAILED(cursor->FindField(column.Get(), &at)) || at < 0) return S_OK;
  bool hasLast = false;
  LONG last = 0;
  ComPtr<IRow> row;
  Variant value;
  while (!used.AllAccounted() && cursor->NextRow(row.Put()) == S_OK && row) {
    VariantClear(value.Put());
    row->get_Value(at, value.Put());
    if (value.Get().vt != VT_I4) continue;
    // A run of rows of one data source costs one insertion.
    const LONG id = value.Get().lVal;
    if ((!hasLast || id != last) && used.NoteId(id)) {
      hasLast = true;
      last = id;
    }
    if (progress.Tracks() && progress.Cancelled()) return E_ABORT;
  }
  return S_OK;
}

HRESULT ReadStoredRows(ISchematicDBDataset* storage, UsedDataSources& used,
                       SearchProgress& progress) {
  ComPtr<IDataset> stored;
  if (!storage || FAILED(QueryInterfaceAs(storage, &stored)) || !stored) return E_FAIL;
  ComPtr<IQueryFilter> filter;
  HRESULT hr =
      NewQueryFilter(kDataSourceIdColumn, com::FormatW(u"%s > 0", kDataSourceIdColumn), &filter);
  if (FAILED(hr)) return hr;
  ComPtr<IEnumStoredElementClass> classes;
  hr = StoredElementClassesOf(storage, &classes);
  if (FAILED(hr)) return hr;
  LONG count = 0;
  classes->get_Count(&count);
  progress.Show(count);
  classes->Reset();
  ComPtr<IStoredElementClass> storedClass;
  while (!used.AllAccounted() && classes->Next(storedClass.Put()) == S_OK) {
    if (!storedClass) return E_UNEXPECTED;
    for (bool association : {false, true}) {
      progress.Step();
      ComPtr<ITable> table;
      hr = StoredTableOf(storedClass.Get(), association, &table);
      if (SUCCEEDED(hr)) hr = ReadStoredIds(table.Get(), filter.Get(), used, progress);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

}  // namespace

HRESULT SchematicDataset::GetUnusedSchematicDataSources(IUnknown* cancelTracker,
                                                        IEnumSchematicDataSource** dataSources) {
  if (!dataSources) return E_POINTER;
  *dataSources = nullptr;
  return Guarded([&] {
    // The caller holds the result from here on, empty when the search stops early.
    auto* result = new DataSourceEnumerator();
    *dataSources = result;
    ComPtr<IEnumSchematicDiagramClass> templates;
    HRESULT hr = get_SchematicDiagramClasses(templates.Put());  // loads the registries
    if (FAILED(hr)) return hr;
    UsedDataSources used(ChildrenAs<ISchematicDataSource>(Registry::kDataSources));
    hr = ForEachNamedDataSource(*this, [&](ISchematicDataSource* named) {
      used.Note(named);
      return false;
    });
    if (FAILED(hr)) return hr;
    SearchProgress progress(cancelTracker);
    if (progress.Cancelled()) return E_ABORT;
    if (!used.AllAccounted()) {
      hr = ReadStoredRows(storage_.Get(), used, progress);
      if (FAILED(hr)) return hr;
    }
    for (const ComPtr<ISchematicDataSource>& dataSource :
         ChildrenAs<ISchematicDataSource>(Registry::kDataSources)) {
      if (used.IsUnused(dataSource.Get())) result->Add(dataSource.Get());
    }
    return S_OK;
  });
}

}  // namespace orvo
