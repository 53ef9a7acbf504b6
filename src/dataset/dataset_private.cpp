// The private interface of the dataset: its flags and storage object, its
// in-memory workspace, the child classes of a class, and the hand-off of an
// upgrade to the outside converter.
#include "dataset/create_component.h"
#include "dataset/dataset_helpers.h"
#include "dataset/enumerator_fill.h"
#include "dataset/schematic_dataset.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/class_ids.h"
#include "interfaces/outside_components.h"

namespace orvo {
namespace {

using Registry = SchematicDataset::Registry;

// The classes of a registry whose parent is `parent` (null: those without one).
template <class IEnum, class Item, unsigned PageBits>
HRESULT ChildClassesOf(SchematicDataset& dataset, Registry registry, IUnknown* parent,
                       IEnum** children) {
  if (!children) return E_POINTER;
  *children = nullptr;
  // The registries fill on first use, so the load has to come before the walk; a fresh dataset
  // would otherwise answer an empty list.
  const HRESULT hr = dataset.EnsureLoaded();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    std::vector<ComPtr<Item>> found;
    for (ComPtr<Item>& klass : dataset.ChildrenAs<Item>(registry)) {
      // The temporary from ParentOf lasts until the comparison is done, so the plain pointer taken
      // from it stays valid. A match moves its hold into the result instead of counting the class
      // once more.
      if (IsParentOf(ParentOf(klass.Get()).Get(), parent)) found.push_back(std::move(klass));
    }
    return HandOutEnumerator<IEnum, Item, PageBits>(found, children);
  });
}

// Every class of `classes` as ISchematicObjectClass.
template <class IEnum>
std::vector<ComPtr<ISchematicObjectClass>> AsObjectClasses(IEnum* classes) {
  std::vector<ComPtr<ISchematicObjectClass>> objectClasses;
  // The walk starts at the first class wherever the enumerator stood before, and ends at the first
  // answer other than S_OK or at an empty item.
  classes->Reset();
  ComPtr<typename IEnum::item_interface> next;
  while (classes->Next(next.Put()) == S_OK && next) {
    // A class that does not offer the shared interface is left out and the walk goes on, so the
    // result can be shorter than the input.
    if (auto objectClass = next.template As<ISchematicObjectClass>()) {
      objectClasses.push_back(std::move(objectClass));
    }
  }
  return objectClasses;
}

// Creates the converter, connects the caller's progress object to its events
// while `convert` runs, and answers the conversion's result.
template <class IUpgrade, class Convert>
HRESULT HandOverToConverter(IUnknown* progress, Convert&& convert) {
  ComPtr<IUpgrade> converter;
  // A failed creation and a success without an object both give E_FAIL; the creation's own code is
  // not passed on.
  if (FAILED(CreateRunning(CLSID_UpgradeConverter, &converter)) || !converter) return E_FAIL;
  ComPtr<IUnknown> events;
  converter->QueryInterface(IID_UpgradeEventSource, events.PutVoid());
  ComPtr<IEventConnectionHelper> helper;
  ComPtr<IUnknown> sink;
  // Events are optional. The caller must have given a progress object, it must support the
  // progress interface, and the helper must come up; if one of these is missing, the conversion
  // runs without them. The sink only tests for the interface, as the connection is made with the
  // progress object itself.
  if (progress && SUCCEEDED(progress->QueryInterface(IID_UpgradeProgress, sink.PutVoid())) &&
      sink && SUCCEEDED(CreateRunning(CLSID_EventConnectionHelper, &helper)) && helper) {
    helper->Connect(progress, IID_UpgradeProgress, events.Get());
  }
  const HRESULT converted = convert(converter.Get());
  // The conversion's result is held back until here, so the disconnect also runs after a failed
  // conversion.
  if (helper) helper->Disconnect(events.Get());
  return converted;
}

}  // namespace

HRESULT SchematicDataset::get_LegacyModelPending(VARIANT_BOOL* pending) {
  if (!pending) return E_POINTER;
  *pending = legacy_;
  return S_OK;
}

// Reads the flag without starting the load. It is already true while the load runs and stays true
// when the load fails, since EnsureLoaded sets it first.
HRESULT SchematicDataset::get_IsLoaded(VARIANT_BOOL* loaded) {
  if (!loaded) return E_POINTER;
  *loaded = loaded_;
  return S_OK;
}

HRESULT SchematicDataset::get_DBDataset(ISchematicDBDataset** storage) {
  return storage_.CopyTo(storage);
}

HRESULT SchematicDataset::get_MireloWorkspace(IMireloWorkspaceImpl** workspace) {
  if (!workspace) return E_POINTER;
  *workspace = nullptr;
  if (!workspace_) {
    // Made once, on first use; a failure keeps nothing, so the next call tries again.
    if (!storage_) return E_FAIL;
    ComPtr<IWorkspace> storageWorkspace;
    HRESULT hr = storage_->get_Workspace(storageWorkspace.Put());
    if (FAILED(hr)) return hr;
    ComPtr<IMireloWorkspaceImpl> made;
    hr = CreateRunning(CLSID_MireloWorkspace, &made);
    if (FAILED(hr)) return hr;
    // The context is set before the member takes the workspace, because later calls return the
    // member straight away and do not set it again.
    made->putref_DatasetContext(storageWorkspace.Get());
    workspace_ = std::move(made);
  }
  return workspace_.CopyTo(workspace);
}

HRESULT SchematicDataset::PassThroughToStoredDataset(IUnknown* argument) {
  ComPtr<IStoredDataset> stored = storage_.As<IStoredDataset>();
  return stored ? stored->PassThrough(argument) : E_FAIL;
}

HRESULT SchematicDataset::GetChildDiagramClasses(ISchematicDiagramClass* parent,
                                                 IEnumSchematicDiagramClass** children) {
  return ChildClassesOf<IEnumSchematicDiagramClass, ISchematicDiagramClass, 4>(
      *this, Registry::kDiagramClasses, parent, children);
}

HRESULT SchematicDataset::GetChildElementClasses(ISchematicElementClass* parent,
                                                 IEnumSchematicElementClass** children) {
  return ChildClassesOf<IEnumSchematicElementClass, ISchematicElementClass, 8>(
      *this, Registry::kElementClasses, parent, children);
}

HRESULT SchematicDataset::GetChildObjectClasses(IUnknown* parent,
                                                IEnumSchematicObjectClass** children) {
  if (!children) return E_POINTER;
  *children = nullptr;
  HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  return Guarded([&]() -> HRESULT {
    std::vector<ComPtr<ISchematicObjectClass>> found;
    ComPtr<ISchematicElementClass> elementClass;
    ComPtr<ISchematicDiagramClass> diagramClass;
    // The kind of the parent picks the registry: an element class is searched for among the
    // parents of element classes, a template among those of templates. AsObjectClasses then turns
    // the typed answer into the shared interface.
    if (SUCCEEDED(QueryInterfaceAs(parent, &elementClass)) && elementClass) {
      ComPtr<IEnumSchematicElementClass> classes;
      if (FAILED(GetChildElementClasses(elementClass.Get(), classes.Put()))) return E_FAIL;
      found = AsObjectClasses(classes.Get());
    } else if (SUCCEEDED(QueryInterfaceAs(parent, &diagramClass)) && diagramClass) {
      ComPtr<IEnumSchematicDiagramClass> classes;
      if (FAILED(GetChildDiagramClasses(diagramClass.Get(), classes.Put()))) return E_FAIL;
      found = AsObjectClasses(classes.Get());
    } else {
      // A parent of another kind is an error here, not an empty list.
      return E_FAIL;
    }
    return HandOutEnumerator<IEnumSchematicObjectClass, ISchematicObjectClass, 4>(found, children);
  });
}

HRESULT SchematicDataset::Migrate(LONGLONG value1, VARIANT_BOOL flag, LONG value2, LONGLONG value3,
                                  LONG value4, LONGLONG value5, IUnknown* progress) {
  return HandOverToConverter<IDatasetUpgrade>(progress, [&](IDatasetUpgrade* converter) {
    return converter->Convert(AsParent(), value1, flag, value2, value3, value4, value5, progress);
  });
}

HRESULT SchematicDataset::Migrate(LONGLONG value1, VARIANT_BOOL flag1, LONG value2, LONGLONG value3,
                                  VARIANT_BOOL flag2, LONG value4, LONGLONG value5,
                                  IUnknown* progress) {
  // The second flag is what sets this overload apart, and it needs the other converter interface;
  // the event connection around the call is the same.
  return HandOverToConverter<IDatasetMigrationUpgrade>(
      progress, [&](IDatasetMigrationUpgrade* converter) {
        return converter->Convert(AsParent(), value1, flag1, value2, value3, flag2, value4, value5,
                                  progress);
      });
}

}  // namespace orvo
