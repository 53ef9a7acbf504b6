// The template's open and stored diagrams: the cache of its in-memory
// diagrams by name, the table of its stored diagrams and the names its class
// query delivers.
#include <string>
#include <vector>

#include "classes/diagram_factory.h"
#include "classes/query_rows.h"
#include "classes/schematic_diagram_class.h"
#include "com/errorinfo.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/schematic_dataset.h"
#include "frame/safe_array.h"
#include "interfaces/error_codes.h"
#include "storage/interfaces.h"

namespace orvo {

// ---------------------------------------------------------------------------
// The cache of open diagrams

namespace {

// A new diagram that is not kept: detached, so that it lets go of what it took
// while it loaded, and released. Whatever it was handed to meanwhile may hold
// it longer. The error information of the failure that sent it away stays.
void Discard(IMireloDiagram* diagram) {
  // Detaching may itself set or clear the thread's error information. GetErrorInfo takes the
  // pending object off the thread and SetErrorInfo puts it back after the detaching; with none
  // pending, `failure` is null and the thread is left without one.
  ComPtr<IErrorInfo> failure;
  GetErrorInfo(0, failure.Put());
  ComPtr<IMireloDiagramImpl> impl;
  if (SUCCEEDED(QueryInterfaceAs(diagram, &impl)) && impl) impl->Detach();
  SetErrorInfo(0, failure.Get());
  diagram->Release();  // the construction reference
}

}  // namespace

// Answers the open diagram of that name, or makes, loads and enters a new one. `loadMode` counts
// only for a new diagram: one found in the cache is returned as it is. Either way the caller gets
// a reference of its own to release.
HRESULT SchematicDiagramClass::GetMireloDiagram(BSTR name, LONG loadMode,
                                                IMireloDiagram** diagram) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!diagram) return E_POINTER;
  *diagram = nullptr;
  IMireloDiagram* open = nullptr;
  if (openDiagrams_.Lookup(TextOf(name), &open) && open) {
    open->AddRef();
    *diagram = open;
    return S_OK;
  }
  MireloDiagramObject* made = nullptr;
  HRESULT hr = E_FAIL;
  const DiagramFactory& factory = CurrentDiagramFactory();
  // Without a maker in the factory only diagrams that are already open can be had.
  if (!factory.newDiagram) return E_NOTIMPL;
  try {
    hr = factory.newDiagram(&made);
  } catch (...) {
    // No exception may cross the COM boundary, so it ends here as E_FAIL. _fpreset puts the
    // floating-point state back to its default, which the code that threw may have left changed.
    _fpreset();
    return E_FAIL;
  }
  if (FAILED(hr)) return hr;
  if (!made) return E_FAIL;
  hr = made->Initialize(this, name, loadMode);
  // Entered only after it has loaded, so this method never caches a half-loaded diagram. A failure
  // of either step goes through Discard, which gives up the construction reference.
  if (SUCCEEDED(hr)) hr = openDiagrams_.TryInsert(TextOf(name), made->AsDiagram());
  if (FAILED(hr)) {
    Discard(made->AsDiagram());
    return hr;
  }
  *diagram = made->AsDiagram();  // with the construction reference
  return S_OK;
}

// Also answers a diagram that is already open under the name: the call goes through the same
// lookup, and the load mode 1 matters only when nothing is found.
HRESULT SchematicDiagramClass::CreateMireloDiagram(BSTR name, IMireloDiagram** diagram) {
  return GetMireloDiagram(name, 1, diagram);
}

HRESULT SchematicDiagramClass::RemoveOpenDiagram(BSTR name, IMireloDiagram* diagram) {
  IMireloDiagram* held = nullptr;
  // The entry goes only if it holds this very diagram. A diagram whose name now leads to another
  // one must not take that other one's entry away.
  if (openDiagrams_.Lookup(TextOf(name), &held) && held == diagram) {
    openDiagrams_.Remove(TextOf(name));
  }
  // Done whether or not an entry was removed, and its result is the answer.
  return ReleaseQueryCache();
}

// Moves a diagram's entry to a new name. The same name twice is a success that leaves the query
// cache alone; a name already taken is reported and changes nothing.
HRESULT SchematicDiagramClass::RekeyOpenDiagram(BSTR oldName, BSTR newName,
                                                IMireloDiagram* diagram) {
  const std::u16string_view from = TextOf(oldName);
  const std::u16string_view to = TextOf(newName);
  if (from == to) return S_OK;
  // Another open diagram keeps its entry: two diagrams under one name would
  // have one of them opened a second time over the same stored diagram.
  if (openDiagrams_.Lookup(to, nullptr)) {
    return ReportError(SCH_E_NAME_ALREADY_USED, IMireloDiagram::iid, newName ? newName : u"");
  }
  // The new entry first: should it fail, the diagram stays under its old name.
  const HRESULT hr = openDiagrams_.TryInsert(to, diagram);
  if (FAILED(hr)) return hr;
  openDiagrams_.Remove(from);
  return ReleaseQueryCache();
}

HRESULT SchematicDiagramClass::get_MireloDiagrams(IEnumMireloDiagram** diagrams) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  return CreateDiagramEnumFromMap(openDiagrams_, diagrams);
}

HRESULT SchematicDiagramClass::get_MireloDiagram(BSTR name, IMireloDiagram** diagram) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!diagram) return E_POINTER;
  *diagram = nullptr;
  // A null or unknown name is S_FALSE with a null diagram, not a failure, so a SUCCEEDED test
  // alone does not tell that there is a diagram. Unlike GetMireloDiagram, nothing is made.
  if (!name) return S_FALSE;
  IMireloDiagram* open = nullptr;
  if (!openDiagrams_.Lookup(TextOf(name), &open)) return S_FALSE;
  if (open) open->AddRef();
  *diagram = open;
  return S_OK;
}

HRESULT SchematicDiagramClass::NotifyMireloDiagrams(ISchematicElementClass* elementClass) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!elementClass) return S_OK;
  ComPtr<IEnumMireloDiagram> open;
  HRESULT hr = get_MireloDiagrams(open.Put());
  if (FAILED(hr)) return hr;
  // One failing diagram does not keep the others from being told. The last failure is answered: if
  // the first and third of three fail, it is the third's code.
  HRESULT kept = S_OK;
  open->Reset();
  ComPtr<IMireloDiagram> diagram;
  while (open->Next(diagram.Put()) == S_OK && diagram) {
    ComPtr<IMireloDiagramImpl> impl = diagram.As<IMireloDiagramImpl>();
    hr = impl ? impl->EnsureFeatureClass(elementClass) : E_NOINTERFACE;
    if (FAILED(hr)) kept = hr;
  }
  return kept;
}

// ---------------------------------------------------------------------------
// Stored diagrams

HRESULT SchematicDiagramClass::get_StoredDiagramTable(IStoredDiagramTable** table) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!table) return E_POINTER;
  *table = nullptr;
  if (!Dataset()) return E_UNEXPECTED;
  // Fetched at the first need and kept. A fetch that gives no table leaves the member null, so the
  // next call tries again.
  if (!storedDiagramTable_) {
    ISchematicDBDataset* storage = Dataset()->Storage();
    if (!storage) return E_FAIL;
    ComPtr<ISchematicDBDiagramClassContainer> tables;
    LONG id = -2;
    get_ID(&id);
    if (SUCCEEDED(QueryInterfaceAs(storage, &tables)) && tables) {
      tables->GetStoredDiagramTable(id, storedDiagramTable_.Put());
    }
  }
  return storedDiagramTable_.CopyTo(table);
}

// Runs `call` with the stored diagram table, held by a reference until `call` has returned.
// Without a table the answer is E_FAIL, whatever code get_StoredDiagramTable gave.
template <class Call>
HRESULT SchematicDiagramClass::WithStoredDiagramTable(Call call) {
  ComPtr<IStoredDiagramTable> table;
  get_StoredDiagramTable(table.Put());
  return table ? call(table.Get()) : E_FAIL;
}

HRESULT SchematicDiagramClass::StoredDiagramOperation1(IUnknown* first, IUnknown* second,
                                                       IUnknown* third) {
  return WithStoredDiagramTable([&](IStoredDiagramTable* table) {
    return table->StoredDiagramOperation1(first, second, third);
  });
}

HRESULT SchematicDiagramClass::StoredDiagramOperation2(IUnknown* argument) {
  return WithStoredDiagramTable([&](IStoredDiagramTable* table) {
    return table->StoredDiagramOperation2(nullptr, argument);
  });
}

HRESULT SchematicDiagramClass::StoredDiagramOperation3(LONG value, IUnknown** result) {
  return WithStoredDiagramTable([&](IStoredDiagramTable* table) {
    return table->GetStoredDiagramByID(value, nullptr, result);
  });
}

HRESULT SchematicDiagramClass::GetStoredDiagram(BSTR name, IUnknown** storedDiagram) {
  return WithStoredDiagramTable([&](IStoredDiagramTable* table) {
    return table->GetStoredDiagramByName(name, nullptr, storedDiagram);
  });
}

HRESULT SchematicDiagramClass::get_DiagramTableName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  return FormatOwnTableName(kDiagramTablePrefix, name);
}

HRESULT SchematicDiagramClass::get_DiagramNames(VARIANT* names) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!names) return E_POINTER;
  VariantInit(names);
  ComPtr<IQueryResult> cursor;
  HRESULT hr = GetQueryCursor(nullptr, cursor.Put());
  if (FAILED(hr)) return hr;
  // No cursor, or one that is not ready, counts as no names: success, with the variant left
  // VT_EMPTY.
  if (!cursor || cursor->CheckReady() != S_OK) return S_OK;
  return Guarded([&] {
    std::vector<BString> read;
    const HRESULT walked = WalkQueryRows(cursor.Get(), [&](BSTR name) {
      // Copied, because the walk writes the next row's name over the string it passes here.
      read.emplace_back(TextOf(name));
      return S_OK;
    });
    cursor->Finish();
    // These pointers are borrowed from `read`, so they are collected only once it has stopped
    // growing, and it has to outlive their use.
    std::vector<BSTR> texts;
    for (const BString& text : read)
      texts.push_back(text.Get());
    SafeArray array;
    array.SetElements(VT_BSTR, texts.empty() ? nullptr : texts.data(),
                      static_cast<LONG>(texts.size()));
    const HRESULT handed = array.CopyToVariant(names);
    // Names read before a failure are still handed out. If MoveNext fails on the third row, the
    // caller gets three names together with that failure code; a failure to hand out the array
    // comes before it.
    return FAILED(handed) ? handed : walked;
  });
}

}  // namespace orvo
