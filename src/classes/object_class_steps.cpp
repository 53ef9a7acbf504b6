/*
 * Loads stored diagram and element classes into a dataset's registries and creates new ones,
 * offered to the dataset as a table of functions. One template opens the system table and walks
 * its rows; another makes, loads and registers the child for a row. A traits struct supplies what
 * differs between the two classes: table, registry and load call.
 */
#include "classes/object_class_steps.h"

#include "classes/schematic_diagram_class.h"
#include "classes/schematic_element_class.h"
#include "dataset/dataset_helpers.h"
#include "dataset/kept_failure.h"
#include "dataset/new_child.h"
#include "dataset/schematic_dataset.h"
#include "interfaces/table_layouts.h"
#include "storage/report.h"

namespace orvo {
namespace {

using Registry = SchematicDataset::Registry;

// The kind of class a table's rows load into.
template <class Class>
struct RowsOf;

template <>
struct RowsOf<SchematicDiagramClass> {
  static constexpr const OLECHAR* kTable = kDiagramClassTableTemplate;
  static constexpr Registry kRegistry = Registry::kDiagramClasses;
  static HRESULT Load(SchematicDiagramClass& made, SchematicDataset& dataset, IRow* row) {
    return made.Load(&dataset, row);
  }
};

// Hides that this class loads through InitFromRow where the other uses Load, so LoadRow can treat
// both alike.
template <>
struct RowsOf<SchematicElementClass> {
  static constexpr const OLECHAR* kTable = kElementClassTableTemplate;
  static constexpr Registry kRegistry = Registry::kElementClasses;
  static HRESULT Load(SchematicElementClass& made, SchematicDataset& dataset, IRow* row) {
    return made.InitFromRow(&dataset, row);
  }
};

// Registration has to follow the load, because the registry key comes from the name the row
// supplies. Until then only `hold` keeps the child.
template <class Class>
HRESULT LoadRow(SchematicDataset& dataset, IRow* row) {
  ChildHold hold;
  Class* made = nullptr;
  HRESULT hr = NewChildOf(dataset, &hold, &made);
  if (FAILED(hr)) return hr;
  hr = RowsOf<Class>::Load(*made, dataset, row);
  LONG id = -2;
  made->get_ID(&id);
  if (SUCCEEDED(hr)) {
    hr = Guarded([&] {
      constexpr Registry registry = RowsOf<Class>::kRegistry;
      HRESULT registered =
          dataset.RegisterChild(registry, dataset.KeyOf(registry, made->Name()), hold);
      // The id is remembered only after registration succeeds, so a row dropped for a duplicate
      // name leaves no id behind.
      if (SUCCEEDED(registered)) dataset.RememberStoredRow(registry, id);
      return registered;
    });
  }
  if (FAILED(hr)) {
    // The reason of the failure stays the thread's error information.
    storage::KeptErrorInfo kept;
    // Terminate goes through the raw `made` pointer, so it must run before `hold` lets go of the
    // child.
    made->Terminate();
    hold.Reset();
  }
  return hr;
}

template <class Class>
HRESULT LoadRows(SchematicDataset& dataset) {
  ComPtr<ICursor> cursor;
  HRESULT hr =
      SchematicDataset::OpenSystemTable(dataset.Storage(), RowsOf<Class>::kTable, cursor.Put());
  if (FAILED(hr)) return hr;
  // Success without a cursor counts as a table with no rows.
  if (!cursor) return S_OK;
  KeptFailure failure;
  ComPtr<IRow> row;
  while (cursor->NextRow(row.Put()) == S_OK && row) {
    // The result is recorded instead of returned, so one bad row does not end the loop.
    failure.Record(LoadRow<Class>(dataset, row.Get()));
  }
  return failure.Raise();
}

// Only makes and initialises the child. It is not registered here, and if InitNew fails it is
// still in `made` for the caller to deal with.
HRESULT NewDiagramClass(SchematicDataset& dataset, BSTR name, ChildHold* made) {
  SchematicDiagramClass* created = nullptr;
  const HRESULT hr = NewChildOf(dataset, made, &created);
  return FAILED(hr) ? hr : created->InitNew(&dataset, name);
}

HRESULT NewElementClass(SchematicDataset& dataset, BSTR name, LONG elementType, ChildHold* made) {
  SchematicElementClass* created = nullptr;
  const HRESULT hr = NewChildOf(dataset, made, &created);
  return FAILED(hr) ? hr : created->InitNew(&dataset, name, elementType);
}

constexpr ObjectClassSteps kObjectClassSteps = {
    .loadDiagramClasses = LoadDiagramClasses,
    .loadElementClasses = LoadElementClasses,
    .newDiagramClass = NewDiagramClass,
    .newElementClass = NewElementClass,
};

}  // namespace

const ObjectClassSteps& LibraryObjectClassSteps() {
  return kObjectClassSteps;
}

HRESULT LoadDiagramClasses(SchematicDataset& dataset) {
  return LoadRows<SchematicDiagramClass>(dataset);
}

HRESULT LoadElementClasses(SchematicDataset& dataset) {
  return LoadRows<SchematicElementClass>(dataset);
}

}  // namespace orvo
