// The class-entry list of the dataset: which element classes each template
// holds, loaded from "SCH%d_CLSENTRY", and the two class-entry steps of the
// template save that bring the stored entries into line with the templates.
#include "dataset/class_entries.h"

#include <vector>

#include "dataset/dataset_helpers.h"
#include "dataset/enumerator_fill.h"
#include "dataset/error_report.h"
#include "dataset/kept_failure.h"
#include "dataset/new_child.h"
#include "dataset/schematic_dataset.h"
#include "dataset/schematic_diagram_class_entry.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "interfaces/error_codes.h"
#include "interfaces/table_layouts.h"
#include "storage/report.h"

namespace orvo {

namespace {

using Registry = SchematicDataset::Registry;
using EntryList = HeapArray<ISchematicChildReference*>;

// `object` asked for I; null for a null object.
template <class I>
ComPtr<I> As(IUnknown* object) {
  ComPtr<I> answer;
  QueryInterfaceAs(object, &answer);
  return answer;
}

ComPtr<ISchematicDiagramClass> DiagramClassOf(ISchematicDiagramClassEntry* entry) {
  ComPtr<ISchematicDiagramClass> diagramClass;
  entry->get_SchematicDiagramClass(diagramClass.Put());
  return diagramClass;
}

ComPtr<ISchematicElementClass> ElementClassOf(ISchematicDiagramClassEntry* entry) {
  ComPtr<ISchematicElementClass> elementClass;
  entry->get_SchematicElementClass(elementClass.Put());
  return elementClass;
}

// The entries of the list, in order, that name `elementClass` (when given),
// else `diagramClass` (when given), else all of them. Raises std::bad_alloc.
std::vector<ComPtr<ISchematicDiagramClassEntry>> EntriesNaming(
    const EntryList& list, ISchematicElementClass* elementClass,
    ISchematicDiagramClass* diagramClass) {
  std::vector<ComPtr<ISchematicDiagramClassEntry>> entries;
  for (ISchematicChildReference* child : list) {
    ComPtr<ISchematicDiagramClassEntry> entry = As<ISchematicDiagramClassEntry>(child);
    if (!entry) continue;
    if (elementClass && !IsSameObject(ElementClassOf(entry.Get()).Get(), elementClass)) continue;
    if (!elementClass && diagramClass &&
        !IsSameObject(DiagramClassOf(entry.Get()).Get(), diagramClass)) {
      continue;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

BString NameOf(IUnknown* storedObject) {
  BString name;
  if (ComPtr<IDataset> dataset = As<IDataset>(storedObject)) dataset->get_Name(name.Put());
  return name;
}

// Whether the template of the dataset that stands for `table` wants the class
// that stands for `storedClass`.
bool TemplateWants(SchematicDataset& dataset, IStoredDiagramTable* table,
                   IStoredElementClass* storedClass) {
  BString templateName = NameOf(table);
  BString className = NameOf(storedClass);
  ComPtr<ISchematicDiagramClass> diagramClass;
  ComPtr<ISchematicElementClass> elementClass;
  dataset.FindDiagramClassByName(templateName.Get(), nullptr, diagramClass.Put());
  dataset.FindElementClassByName(className.Get(), nullptr, elementClass.Put());
  VARIANT_BOOL associated = VARIANT_FALSE;
  return diagramClass && elementClass &&
         SUCCEEDED(diagramClass->IsAssociated(elementClass.Get(), &associated)) &&
         associated == VARIANT_TRUE;
}

HRESULT CreateClassEntryFromRow(SchematicDataset& dataset, IRow* row) {
  ChildHold hold;
  SchematicDiagramClassEntry* entry = nullptr;
  HRESULT hr = NewChildOf(dataset, &hold, &entry);
  if (FAILED(hr)) return hr;
  hr = entry->Load(&dataset, row);
  if (SUCCEEDED(hr)) hr = dataset.AppendClassEntry(entry);
  if (SUCCEEDED(hr)) {
    (void)hold.Detach();  // the list's hold from now on
    return S_OK;
  }
  storage::KeptErrorInfo kept;
  entry->Terminate();
  return hr;
}

}  // namespace

HRESULT LoadClassEntries(SchematicDataset& dataset) {
  ComPtr<ICursor> cursor;
  HRESULT hr =
      SchematicDataset::OpenSystemTable(dataset.Storage(), kClassEntryTableTemplate, cursor.Put());
  if (FAILED(hr)) return hr;
  if (!cursor) return S_OK;
  KeptFailure failure;
  ComPtr<IRow> row;
  while (cursor->NextRow(row.Put()) == S_OK && row) {
    failure.Record(CreateClassEntryFromRow(dataset, row.Get()));
  }
  return failure.Raise();
}

// ---------------------------------------------------------------------------
// The list

HRESULT SchematicDataset::AppendClassEntry(ISchematicDiagramClassEntry* entry) {
  ComPtr<ISchematicChildReference> reference = As<ISchematicChildReference>(entry);
  if (!reference) return E_FAIL;
  // The list keeps the entry's creation reference; the query's own goes again.
  return Guarded([&] { return classEntries_.Add(reference.Get()) ? S_OK : E_FAIL; });
}

HRESULT SchematicDataset::FindClassEntry(ISchematicDiagramClass* diagramClass,
                                         ISchematicElementClass* elementClass,
                                         ISchematicDiagramClassEntry** entry) {
  if (!entry) return E_POINTER;
  *entry = nullptr;
  if (!diagramClass || !elementClass) return E_UNEXPECTED;
  for (ISchematicChildReference* child : classEntries_) {
    ComPtr<ISchematicDiagramClassEntry> candidate = As<ISchematicDiagramClassEntry>(child);
    if (candidate && IsSameObject(DiagramClassOf(candidate.Get()).Get(), diagramClass) &&
        IsSameObject(ElementClassOf(candidate.Get()).Get(), elementClass)) {
      *entry = candidate.Detach();
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT SchematicDataset::RemoveClassEntry(ISchematicDiagramClassEntry* entry) {
  if (!entry) return S_OK;
  EnsureLoaded();
  ComPtr<ISchematicChildReference> reference = As<ISchematicChildReference>(entry);
  if (!reference) return S_OK;
  for (int32_t i = 0; i < classEntries_.Count(); ++i) {
    if (classEntries_[i] != reference.Get()) continue;
    classEntries_.RemoveAt(i);
    reference->ReleaseWithoutParent();  // the list's hold
    return S_OK;
  }
  return S_OK;
}

HRESULT SchematicDataset::TerminateClassEntriesOf(IUnknown* objectClass) {
  if (!objectClass) return E_FAIL;
  return Guarded([&] {
    const std::vector<ComPtr<ISchematicDiagramClassEntry>> entries =
        EntriesNaming(classEntries_, As<ISchematicElementClass>(objectClass).Get(),
                      As<ISchematicDiagramClass>(objectClass).Get());
    for (const ComPtr<ISchematicDiagramClassEntry>& entry : entries) {
      if (auto impl = As<ISchematicDiagramClassEntryImpl>(entry.Get())) impl->Terminate();
    }
    return S_OK;
  });
}

void SchematicDataset::TerminateClassEntries() {
  // From the last to the first: each termination takes its entry out of the
  // list. A hold that its entry's termination left in the list is let go here,
  // so that no entry outlives the list.
  while (classEntries_.Count() > 0) {
    const int32_t last = classEntries_.Count() - 1;
    ISchematicChildReference* child = classEntries_[last];
    if (auto impl = As<ISchematicDiagramClassEntryImpl>(child)) impl->Terminate();
    if (classEntries_.Count() == last + 1 && classEntries_[last] == child) {
      classEntries_.RemoveAt(last);
      child->ReleaseWithoutParent();
    }
  }
}

// ---------------------------------------------------------------------------
// The class-entry steps of the template save

HRESULT SchematicDataset::SaveClassEntries() {
  ComPtr<ISchematicDBDiagramClassEntryContainer> container =
      As<ISchematicDBDiagramClassEntryContainer>(storage_.Get());
  if (!container) return E_UNEXPECTED;
  ComPtr<IEnumStoredClassEntry> stored;
  HRESULT hr = container->GetStoredClassEntries(nullptr, nullptr, stored.Put());
  if (FAILED(hr)) return hr;
  if (!stored) return S_OK;
  KeptFailure failure;
  failure.Record(Guarded([&] {
    stored->Reset();
    ComPtr<IStoredClassEntry> entry;
    while (stored->Next(entry.Put()) == S_OK && entry) {
      ComPtr<IStoredDiagramTable> table;
      ComPtr<IStoredElementClass> storedClass;
      entry->get_StoredDiagramTable(table.Put());
      entry->get_StoredElementClass(storedClass.Put());
      if (!table || !storedClass || TemplateWants(*this, table.Get(), storedClass.Get())) continue;
      // Only a pair of classes this dataset loaded or made is its to judge: a
      // template or class whose row failed to load wants what it wanted.
      if (!KnowsStoredRow(Registry::kDiagramClasses, StoredIdOf(table.Get())) ||
          !KnowsStoredRow(Registry::kElementClasses, StoredIdOf(storedClass.Get()))) {
        continue;
      }
      failure.Record(table->Dissociate(storedClass.Get()));
    }
    return S_OK;
  }));
  return failure.Raise();
}

HRESULT SchematicDataset::WriteClassEntries() {
  ComPtr<IStoredDataset> stored = As<IStoredDataset>(storage_.Get());
  ComPtr<ISchematicDBDiagramClassContainer> tables =
      As<ISchematicDBDiagramClassContainer>(storage_.Get());
  ComPtr<ISchematicDBElementClassContainer> classes =
      As<ISchematicDBElementClassContainer>(storage_.Get());
  ComPtr<ISchematicDBDiagramClassEntryContainer> entries =
      As<ISchematicDBDiagramClassEntryContainer>(storage_.Get());
  if (!stored || !tables || !classes || !entries) return E_UNEXPECTED;
  KeptFailure failure;
  failure.Record(Guarded([&] {
    for (const auto& diagramClass : ChildrenAs<ISchematicDiagramClass>(Registry::kDiagramClasses)) {
      BString templateName;
      diagramClass->get_Name(templateName.Put());
      ComPtr<IStoredDiagramTable> table;
      tables->GetStoredDiagramTableByName(templateName.Get(), table.Put());
      if (!table) continue;
      ComPtr<IEnumSchematicElementClass> associated;
      HRESULT hr = diagramClass->get_AssociatedSchematicElementClasses(associated.Put());
      failure.Record(hr);
      if (FAILED(hr) || !associated) continue;
      associated->Reset();
      ComPtr<ISchematicElementClass> elementClass;
      while (associated->Next(elementClass.Put()) == S_OK && elementClass) {
        BString className;
        elementClass->get_Name(className.Put());
        ComPtr<IStoredElementClass> storedClass;
        classes->GetStoredElementClassByName(className.Get(), storedClass.Put());
        if (!storedClass) continue;
        ComPtr<IStoredClassEntry> entry;
        entries->GetStoredClassEntryOf(table.Get(), storedClass.Get(), entry.Put());
        if (!entry) failure.Record(table->Associate(storedClass.Get()));
      }
    }
    return S_OK;
  }));
  return failure.Raise();
}

// ---------------------------------------------------------------------------
// ISchematicDatasetImpl, ISchematicDiagramClassEntryContainer

HRESULT SchematicDataset::CreateSchematicDiagramClassEntry(ISchematicDiagramClass* diagramClass,
                                                           ISchematicElementClass* elementClass,
                                                           ISchematicDiagramClassEntry** created) {
  if (!created) return E_POINTER;
  *created = nullptr;
  if (!diagramClass || !elementClass) return E_UNEXPECTED;
  HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicDiagramClassEntry> taken;
  hr = FindClassEntry(diagramClass, elementClass, taken.Put());
  if (FAILED(hr)) return hr;
  if (taken) return ReportError(SCH_E_CLASSENTRY_EXISTS, ISchematicDataset::iid);
  ChildHold hold;
  SchematicDiagramClassEntry* entry = nullptr;
  hr = NewChildOf(*this, &hold, &entry);
  if (FAILED(hr)) return hr;
  static_cast<ISchematicDiagramClassEntry*>(entry)->QueryInterface(
      ISchematicDiagramClassEntry::iid, reinterpret_cast<void**>(created));
  entry->Link(this, diagramClass, elementClass);
  if (FAILED(AppendClassEntry(entry))) return E_FAIL;  // the hold goes; the out keeps the entry
  (void)hold.Detach();
  hr = put_SchemaModified(VARIANT_TRUE);
  if (auto impl = As<ISchematicDiagramClassImpl>(diagramClass)) {
    impl->NotifyMireloDiagrams(elementClass);
  }
  return hr;
}

HRESULT SchematicDataset::get_SchematicDiagramClassEntries(
    IUnknown* objectClass, IEnumSchematicDiagramClassEntry** entries) {
  if (!entries) return E_POINTER;
  *entries = nullptr;
  ComPtr<ISchematicElementClass> elementClass = As<ISchematicElementClass>(objectClass);
  ComPtr<ISchematicDiagramClass> diagramClass = As<ISchematicDiagramClass>(objectClass);
  const HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    return HandOutEnumerator<IEnumSchematicDiagramClassEntry, ISchematicDiagramClassEntry, 4>(
        EntriesNaming(classEntries_, elementClass.Get(), diagramClass.Get()), entries);
  });
}

HRESULT SchematicDataset::GetSchematicDiagramClassEntry(ISchematicDiagramClass* diagramClass,
                                                        ISchematicElementClass* elementClass,
                                                        ISchematicDiagramClassEntry** entry) {
  if (!entry) return E_POINTER;
  *entry = nullptr;
  const HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  return FindClassEntry(diagramClass, elementClass, entry);
}

}  // namespace orvo
