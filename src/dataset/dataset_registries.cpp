// The name registries of the dataset: the lazy load, the lookups, the
// containers, the creation of new children, renames and removals.
#include "dataset/dataset_helpers.h"
#include "dataset/enumerator_fill.h"
#include "dataset/error_report.h"
#include "dataset/schema_steps.h"
#include "dataset/schematic_dataset.h"
#include "interfaces/attributes.h"
#include "interfaces/diagram.h"
#include "interfaces/element_types.h"
#include "interfaces/error_codes.h"
#include "interfaces/table_layouts.h"

namespace orvo {
namespace {

using Registry = SchematicDataset::Registry;

// The longest name a child of a registry can be stored under: its NAME column.
// User dispatches keep no row of their own, so their names are not bounded.
size_t StoredNameLength(Registry registry) {
  const TableDescriptor* layout = nullptr;
  switch (registry) {
    case Registry::kDataSources:
      layout = &kDataSourceLayout;
      break;
    case Registry::kElementClasses:
      layout = &kElementClassLayout;
      break;
    case Registry::kDiagramClasses:
      layout = &kDiagramClassLayout;
      break;
    case Registry::kUserDispatches:
      return std::u16string_view::npos;
  }
  // The limit is read from the column's declared size, so a change of the layout changes the name
  // check with it.
  for (LONG i = 0; i < layout->columnCount; ++i) {
    if (std::u16string_view(layout->columns[i].name) == u"NAME") {
      return static_cast<size_t>(layout->columns[i].size);
    }
  }
  // A layout without the column sets no limit: npos is the largest size_t, so every length passes
  // the comparison in CheckChildName.
  return std::u16string_view::npos;
}

// The templates that use an element class.
std::vector<ComPtr<ISchematicDiagramClassImpl>> TemplatesUsing(ISchematicElementClass* klass) {
  // The templates are gathered in a list first, so the enumerator is finished before a caller
  // renames or removes anything in them. An empty list can also mean that the class could not
  // answer; callers then have nothing to update and go on.
  std::vector<ComPtr<ISchematicDiagramClassImpl>> templates;
  ComPtr<IEnumSchematicDiagramClass> found;
  if (FAILED(klass->get_SchematicDiagramClasses(found.Put())) || !found) return templates;
  found->Reset();
  ComPtr<ISchematicDiagramClass> next;
  while (found->Next(next.Put()) == S_OK && next) {
    if (auto impl = next.As<ISchematicDiagramClassImpl>()) templates.push_back(std::move(impl));
  }
  return templates;
}

// The item interface of the child under the key of `name`, when its parent
// passes `filter` (a null filter takes any parent).
template <class Item>
HRESULT FindByName(SchematicDataset& dataset, Registry registry, BSTR name, IUnknown* filter,
                   Item** found) {
  if (!found) return E_POINTER;
  *found = nullptr;
  // A null name matches nothing and is no error. S_FALSE is a success code, so callers have to
  // test the pointer they get back and not only the result.
  if (!name) return S_FALSE;
  const HRESULT hr = dataset.EnsureLoaded();
  if (FAILED(hr)) return hr;
  return Guarded([&]() -> HRESULT {
    ISchematicChildReference* child =
        dataset.FindChild(registry, dataset.KeyOf(registry, TextOf(name)));
    ComPtr<Item> item;
    // A child that does not offer the wanted interface counts as not found, the same as a key that
    // is not there.
    if (!child || FAILED(child->QueryInterface(Item::iid, item.PutVoid())) || !item) {
      return S_FALSE;
    }
    // Only the two kinds of classes are checked for a parent. The branch is not compiled for data
    // sources and user dispatches, whose lookups pass a null filter.
    if constexpr (std::is_same_v<Item, ISchematicElementClass> ||
                  std::is_same_v<Item, ISchematicDiagramClass>) {
      // A registry holds one child per key, so there is no second candidate to try. With a class
      // "Valve" under parent P, asking for "Valve" under parent Q ends here with S_FALSE.
      if (filter && !IsParentOf(ParentOf(item.Get()).Get(), filter)) return S_FALSE;
    }
    *found = item.Detach();
    return S_OK;
  });
}

// The first child of a registry whose stored ID is `id`, as its item interface.
template <class Item, class IdSource>
HRESULT FindById(SchematicDataset& dataset, Registry registry, LONG id, Item** found) {
  if (!found) return E_POINTER;
  *found = nullptr;
  // A negative ID is refused before the load, so a child whose stored ID is negative cannot be
  // found this way.
  if (id < 0) return E_UNEXPECTED;
  const HRESULT hr = dataset.EnsureLoaded();
  if (FAILED(hr)) return hr;
  return Guarded([&]() -> HRESULT {
    // The registries are keyed by name, so an ID takes a walk over the children. The ID is read
    // through IdSource, which can differ from the interface handed out: classes give theirs
    // through ISchematicObjectClassImpl.
    for (const ComPtr<IdSource>& child : dataset.ChildrenAs<IdSource>(registry)) {
      if (StoredIdOf(child.Get()) != id) continue;
      // The first child with the ID settles the search. If it does not offer the item interface
      // the answer is S_FALSE, and a later child with the same ID is not tried.
      return child.Get()->QueryInterface(Item::iid, reinterpret_cast<void**>(found)) == S_OK
                 ? S_OK
                 : S_FALSE;
    }
    return S_FALSE;
  });
}

// Every child of a registry in a new enumerator.
template <class IEnum, class Item, unsigned PageBits>
HRESULT EnumerateRegistry(SchematicDataset& dataset, Registry registry, IEnum** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const HRESULT hr = dataset.EnsureLoaded();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    return HandOutEnumerator<IEnum, Item, PageBits>(dataset.ChildrenAs<Item>(registry), out);
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// The lazy load

HRESULT SchematicDataset::EnsureLoaded() {
  if (IsLoaded()) return S_OK;
  // This leaves before the flag is set, so a dataset that gets its storage later can still load.
  if (!storage_) return E_FAIL;
  // Set before anything is read: the load runs once even when it fails, and
  // the loaders' own calls on the dataset do not start it again.
  loaded_ = VARIANT_TRUE;
  const SchemaSteps& steps = CurrentSchemaSteps();
  // The results of the four loaders are not looked at: a step that fails does not stop the ones
  // after it, and what was read stays in the registries.
  steps.loadDataSources(*this);
  steps.loadDiagramClasses(*this);
  steps.loadElementClasses(*this);
  steps.loadClassEntries(*this);
  // This walks the two class registries, so it has to follow the loaders that fill them; run
  // earlier, it would find no classes to resolve.
  ResolveParents();
  if (!LegacyModelPending()) return S_OK;
  // The import changes the schema through this dataset, so design mode is switched on around it.
  // The earlier value is put back before the result is returned, also when the import fails. Only
  // the call that started the load gets that failure; later calls find the dataset loaded and
  // answer S_OK.
  const VARIANT_BOOL designMode = designMode_;
  designMode_ = VARIANT_TRUE;
  const HRESULT imported = steps.importLegacyModel(*this);
  designMode_ = designMode;
  return imported;
}

void SchematicDataset::ResolveParents() {
  // Without room for the lists the classes keep the parents they have; the
  // load does not look at this.
  Guarded([&] {
    for (const auto& diagramClass :
         ChildrenAs<ISchematicDiagramClassImpl>(Registry::kDiagramClasses)) {
      diagramClass->ResolveParent();
    }
    for (const auto& elementClass :
         ChildrenAs<ISchematicElementClassImpl>(Registry::kElementClasses)) {
      elementClass->ResolveParent();
    }
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// Lookups

HRESULT SchematicDataset::FindDataSourceByName(BSTR name, ISchematicDataSource** dataSource) {
  return FindByName(*this, Registry::kDataSources, name, nullptr, dataSource);
}

HRESULT SchematicDataset::FindUserDispatchByName(BSTR name, ISchematicUserDispatch** dispatch) {
  return FindByName(*this, Registry::kUserDispatches, name, nullptr, dispatch);
}

HRESULT SchematicDataset::FindElementClassByName(BSTR name, IUnknown* parent,
                                                 ISchematicElementClass** found) {
  return FindByName(*this, Registry::kElementClasses, name, parent, found);
}

HRESULT SchematicDataset::FindDiagramClassByName(BSTR name, IUnknown* parent,
                                                 ISchematicDiagramClass** found) {
  return FindByName(*this, Registry::kDiagramClasses, name, parent, found);
}

HRESULT SchematicDataset::FindObjectClassByName(BSTR name, IUnknown* parent,
                                                ISchematicObjectClass** found) {
  if (!found) return E_POINTER;
  HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicObjectClass> objectClass;
  // With a parent, its kind decides which registry is searched, and only that one: children of an
  // element class are element classes, children of a template are templates.
  if (parent) {
    if (ComPtr<ISchematicElementClass> asElementClass;
        SUCCEEDED(QueryInterfaceAs(parent, &asElementClass)) && asElementClass) {
      ComPtr<ISchematicElementClass> klass;
      hr = FindElementClassByName(name, parent, klass.Put());
      objectClass = klass;
    } else if (ComPtr<ISchematicDiagramClass> asTemplate;
               SUCCEEDED(QueryInterfaceAs(parent, &asTemplate)) && asTemplate) {
      ComPtr<ISchematicDiagramClass> klass;
      hr = FindDiagramClassByName(name, parent, klass.Put());
      objectClass = klass;
    } else {
      // A parent of another kind has no children to find, which is a plain miss here, while
      // GetChildObjectClasses answers E_FAIL for it.
      return S_FALSE;
    }
  } else {
    // A template and an element class may share a name: the element class wins.
    ComPtr<ISchematicElementClass> elementClass;
    hr = FindElementClassByName(name, nullptr, elementClass.Put());
    objectClass = elementClass;
    // The templates are searched only after a clean miss among the element classes. A failed first
    // search ends the lookup with its own code.
    if (!objectClass && SUCCEEDED(hr)) {
      ComPtr<ISchematicDiagramClass> diagramClass;
      hr = FindDiagramClassByName(name, nullptr, diagramClass.Put());
      objectClass = diagramClass;
    }
  }
  if (FAILED(hr)) return hr;
  // The lookups answer S_FALSE for a miss, which passes the test above, so the pointer has to be
  // tested as well.
  if (!objectClass) return S_FALSE;
  *found = objectClass.Detach();
  return S_OK;
}

HRESULT SchematicDataset::GetSchematicDataSourceByID(LONG id, ISchematicDataSource** dataSource) {
  return FindById<ISchematicDataSource, ISchematicDataSource>(*this, Registry::kDataSources, id,
                                                              dataSource);
}

HRESULT SchematicDataset::GetSchematicDiagramClassByID(LONG id,
                                                       ISchematicDiagramClass** diagramClass) {
  return FindById<ISchematicDiagramClass, ISchematicObjectClassImpl>(
      *this, Registry::kDiagramClasses, id, diagramClass);
}

HRESULT SchematicDataset::GetSchematicElementClassByID(LONG id,
                                                       ISchematicElementClass** elementClass) {
  return FindById<ISchematicElementClass, ISchematicObjectClassImpl>(
      *this, Registry::kElementClasses, id, elementClass);
}

// ---------------------------------------------------------------------------
// Containers

HRESULT SchematicDataset::get_SchematicDataSources(IEnumSchematicDataSource** dataSources) {
  return EnumerateRegistry<IEnumSchematicDataSource, ISchematicDataSource, 4>(
      *this, Registry::kDataSources, dataSources);
}

HRESULT SchematicDataset::GetSchematicDataSource(BSTR name, ISchematicDataSource** dataSource) {
  return FindDataSourceByName(name, dataSource);
}

HRESULT SchematicDataset::get_SchematicElementClasses(IEnumSchematicElementClass** classes) {
  return EnumerateRegistry<IEnumSchematicElementClass, ISchematicElementClass, 8>(
      *this, Registry::kElementClasses, classes);
}

HRESULT SchematicDataset::GetSchematicElementClass(BSTR name,
                                                   ISchematicElementClass** elementClass) {
  // The null parent takes classes at every level, so a class below another one is found here too.
  return FindElementClassByName(name, nullptr, elementClass);
}

HRESULT SchematicDataset::get_SchematicDiagramClasses(IEnumSchematicDiagramClass** templates) {
  return EnumerateRegistry<IEnumSchematicDiagramClass, ISchematicDiagramClass, 4>(
      *this, Registry::kDiagramClasses, templates);
}

HRESULT SchematicDataset::GetSchematicDiagramClass(BSTR name,
                                                   ISchematicDiagramClass** diagramClass) {
  return FindDiagramClassByName(name, nullptr, diagramClass);
}

HRESULT SchematicDataset::get_SchematicUserDispatches(IEnumSchematicUserDispatch** dispatches) {
  return EnumerateRegistry<IEnumSchematicUserDispatch, ISchematicUserDispatch, 4>(
      *this, Registry::kUserDispatches, dispatches);
}

HRESULT SchematicDataset::GetSchematicUserDispatch(BSTR name, ISchematicUserDispatch** dispatch) {
  return FindUserDispatchByName(name, dispatch);
}

HRESULT SchematicDataset::get_MireloDiagrams(IEnumMireloDiagram** diagrams) {
  if (!diagrams) return E_POINTER;
  *diagrams = nullptr;
  const HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    // Only the diagrams open in the templates' caches; nothing is loaded.
    std::vector<ComPtr<IMireloDiagram>> open;
    for (const auto& container : ChildrenAs<IMireloDiagramContainer>(Registry::kDiagramClasses)) {
      ComPtr<IEnumMireloDiagram> cached;
      // A template whose cache cannot be listed is skipped, and the diagrams of the others are
      // still handed out.
      if (FAILED(container->get_MireloDiagrams(cached.Put())) || !cached) continue;
      cached->Reset();
      ComPtr<IMireloDiagram> diagram;
      // The list takes a copy of the pointer and not the pointer itself, because the next round
      // fills the same variable again.
      while (cached->Next(diagram.Put()) == S_OK && diagram)
        open.push_back(diagram);
    }
    return HandOutEnumerator<IEnumMireloDiagram, IMireloDiagram, 10>(open, diagrams);
  });
}

// ---------------------------------------------------------------------------
// Creation

HRESULT SchematicDataset::CheckChildName(Registry registry, BSTR name, HRESULT noNameCode) {
  // Creations pass E_UNEXPECTED for a missing name and renames pass E_FAIL, so one check serves
  // both and each keeps its own code.
  if (IsNullOrEmpty(name)) return noNameCode;
  // The length counts UTF-16 units, and a name that just fills the column is accepted. With a
  // column size of 5, "Valve" passes and "Valves" gives SCH_E_NAME_TOO_LONG.
  if (SysStringLen(name) <= StoredNameLength(registry)) return S_OK;
  return ReportError(SCH_E_NAME_TOO_LONG, ISchematicDataset::iid, name);
}

template <class Item>
HRESULT SchematicDataset::AddNewChild(Registry registry, BSTR name, ChildHold& made,
                                      HRESULT madeResult, Item** created) {
  // Without an object there is nothing to register, and the result of the step that should have
  // made it goes back unchanged.
  if (!made) return madeResult;
  // The out holds the new object from here, also when it is dropped below.
  made->QueryInterface(Item::iid, reinterpret_cast<void**>(created));
  // A step can leave an object and still report failure. Such an object is not registered, and its
  // code is replaced by E_FAIL.
  if (FAILED(madeResult)) return E_FAIL;
  const HRESULT registered =
      Guarded([&] { return RegisterChild(registry, KeyOf(registry, TextOf(name)), made); });
  // Only user dispatches pass on the registry's own code; for the other kinds each failure to
  // register becomes E_FAIL.
  if (FAILED(registered)) return registry == Registry::kUserDispatches ? registered : E_FAIL;
  // A user dispatch does not mark the schema as modified. For the other kinds the result of the
  // marking is the result of the whole creation, and the child is already registered by then.
  return registry == Registry::kUserDispatches ? S_OK : put_SchemaModified(VARIANT_TRUE);
}

HRESULT SchematicDataset::CreateSchematicDiagramClass(BSTR name, ISchematicDiagramClass** created) {
  if (!created) return E_POINTER;
  *created = nullptr;
  HRESULT hr = CheckChildName(Registry::kDiagramClasses, name, E_UNEXPECTED);
  if (FAILED(hr)) return hr;
  hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicDiagramClass> taken;
  // The search has no parent filter, so a name can be used once among all templates, wherever they
  // stand in the hierarchy. A miss is S_FALSE and lets the creation go on.
  hr = FindDiagramClassByName(name, nullptr, taken.Put());
  if (FAILED(hr)) return hr;
  if (taken) return ReportError(SCH_E_DIAGRAMCLASS_EXISTS, ISchematicDataset::iid);
  ChildHold made;
  // The result is not tested here: AddNewChild needs it together with the object to tell a step
  // that made nothing from one that made an object and then failed.
  hr = CurrentSchemaSteps().newDiagramClass(*this, name, &made);
  return AddNewChild(Registry::kDiagramClasses, name, made, hr, created);
}

HRESULT SchematicDataset::CreateSchematicElementClass(BSTR name, LONG elementType,
                                                      ISchematicElementClass** created) {
  if (!created) return E_POINTER;
  *created = nullptr;
  HRESULT hr = CheckChildName(Registry::kElementClasses, name, E_UNEXPECTED);
  if (FAILED(hr)) return hr;
  // Drawings have no element class of their own.
  if (elementType == orvoSchematicDrawingType) return E_FAIL;
  hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicElementClass> taken;
  // Only element classes are searched, so a template of the same name does not stand in the way;
  // FindObjectClassByName settles such a pair.
  hr = FindElementClassByName(name, nullptr, taken.Put());
  if (FAILED(hr)) return hr;
  if (taken) return ReportError(SCH_E_ELEMENTCLASS_EXISTS, ISchematicDataset::iid);
  ChildHold made;
  hr = CurrentSchemaSteps().newElementClass(*this, name, elementType, &made);
  return AddNewChild(Registry::kElementClasses, name, made, hr, created);
}

HRESULT SchematicDataset::CreateSchematicDataSource(BSTR name, ISchematicConnection* connection,
                                                    ISchematicDataSource** created) {
  if (!created) return E_POINTER;
  *created = nullptr;
  // The connection is checked before the name and the load, so a call without one changes nothing
  // in the dataset.
  if (!connection) return E_UNEXPECTED;
  HRESULT hr = CheckChildName(Registry::kDataSources, name, E_UNEXPECTED);
  if (FAILED(hr)) return hr;
  hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicDataSource> taken;
  hr = FindDataSourceByName(name, taken.Put());
  if (FAILED(hr)) return hr;
  if (taken) return ReportError(SCH_E_DATASOURCE_EXISTS, ISchematicDataset::iid);
  ChildHold made;
  hr = CurrentSchemaSteps().newDataSource(*this, name, connection, &made);
  return AddNewChild(Registry::kDataSources, name, made, hr, created);
}

HRESULT SchematicDataset::CreateSchematicUserDispatch(BSTR name, ISchematicUserDispatch** created) {
  if (!created) return E_POINTER;
  *created = nullptr;
  HRESULT hr = CheckChildName(Registry::kUserDispatches, name, E_UNEXPECTED);
  if (FAILED(hr)) return hr;
  hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  // A taken name hands out the dispatch that has it.
  hr = FindUserDispatchByName(name, created);
  if (FAILED(hr)) return hr;
  // The call fails, yet the out pointer is filled and counted, so the caller has to release it in
  // spite of the error code.
  if (*created) return E_FAIL;
  ChildHold made;
  hr = CurrentSchemaSteps().newUserDispatch(*this, name, &made);
  return AddNewChild(Registry::kUserDispatches, name, made, hr, created);
}

// ---------------------------------------------------------------------------
// Renames

HRESULT SchematicDataset::Rekey(Registry registry, IUnknown* child, BString& presentName,
                                BSTR newName, HRESULT takenCode) {
  return Guarded([&]() -> HRESULT {
    const String newKey = KeyOf(registry, TextOf(newName));
    // The present name counts as taken too: a rename to the same key fails.
    if (FindChild(registry, newKey)) return ReportError(takenCode, ISchematicDataset::iid);
    // The callers do not test whether get_Name succeeded; a name that could not be read shows up
    // here as null and stops the rename.
    if (presentName.IsNull()) return E_FAIL;
    ComPtr<ISchematicChildReference> reference;
    if (FAILED(QueryInterfaceAs(child, &reference)) || !reference) return E_FAIL;
    const String oldKey = KeyOf(registry, presentName.View());
    // The entry under the old key must be this very object. A second object that merely has the
    // same name cannot move the entry of the registered one.
    if (FindChild(registry, oldKey) != reference.Get()) return E_FAIL;
    // The new key first: should it fail, the child stays under its old one.
    NameRegistry& names = RegistryOf(registry);
    // Renaming "Valve" to "Pump" adds the key of "Pump" and then removes the key of "Valve", so in
    // between both lead to the child and it is never without an entry.
    const HRESULT inserted = names.Insert(newKey, reference.Get());
    // A success code other than S_OK also counts as not inserted and becomes E_FAIL; going on
    // would remove the old key with no new one in place.
    if (inserted != S_OK) return FAILED(inserted) ? inserted : E_FAIL;
    names.Remove(oldKey);
    return S_OK;
  });
}

HRESULT SchematicDataset::RenameDataSource(ISchematicDataSource* dataSource, BSTR newName) {
  if (!dataSource) return E_FAIL;
  HRESULT hr = CheckChildName(Registry::kDataSources, newName, E_FAIL);
  if (SUCCEEDED(hr)) hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  BString presentName;
  // The old key is made from the name the object has now, so a rename has to come here before the
  // object takes its new name. Only the registry entry moves; the object itself is not told.
  dataSource->get_Name(presentName.Put());
  return Rekey(Registry::kDataSources, dataSource, presentName, newName, SCH_E_DATASOURCE_EXISTS);
}

HRESULT SchematicDataset::RenameElementClass(ISchematicElementClass* elementClass, BSTR newName) {
  if (!elementClass) return E_FAIL;
  HRESULT hr = CheckChildName(Registry::kElementClasses, newName, E_FAIL);
  if (SUCCEEDED(hr)) hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  BString presentName;
  elementClass->get_Name(presentName.Put());
  hr = Rekey(Registry::kElementClasses, elementClass, presentName, newName,
             SCH_E_ELEMENTCLASS_EXISTS);
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    // The templates are told only once the registry has accepted the new name, so a refused rename
    // leaves their references as they were. They get the old name too, to find the entry to
    // change.
    for (const auto& diagramClass : TemplatesUsing(elementClass))
      diagramClass->RenameElementClass(presentName.Get(), newName);
    return S_OK;
  });
}

HRESULT SchematicDataset::RenameDiagramClass(ISchematicDiagramClass* diagramClass, BSTR newName) {
  if (!diagramClass) return E_FAIL;
  HRESULT hr = CheckChildName(Registry::kDiagramClasses, newName, E_FAIL);
  if (SUCCEEDED(hr)) hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  BString presentName;
  diagramClass->get_Name(presentName.Put());
  return Rekey(Registry::kDiagramClasses, diagramClass, presentName, newName,
               SCH_E_DIAGRAMCLASS_EXISTS);
}

// ---------------------------------------------------------------------------
// Removals

bool SchematicDataset::HoldsChild(Registry registry, IUnknown* child,
                                  std::u16string_view name) const {
  // Objects are compared, not names: the answer is true only when the entry under the name's key
  // is this very child.
  ComPtr<ISchematicChildReference> reference;
  if (FAILED(QueryInterfaceAs(child, &reference)) || !reference) return false;
  try {
    return FindChild(registry, KeyOf(registry, name)) == reference.Get();
  } catch (const std::bad_alloc&) {
    return false;  // no room for the key: the child stays where it is
  }
}

int SchematicDataset::Unregister(Registry registry, IUnknown* child, std::u16string_view name) {
  ComPtr<ISchematicChildReference> reference;
  // A value other than zero tells the callers that the child was not removed; RemoveDataSource and
  // RemoveUserDispatch report it as a deleted object.
  if (FAILED(QueryInterfaceAs(child, &reference)) || !reference) return 1;
  try {
    return UnregisterChild(registry, KeyOf(registry, name), reference.Get());
  } catch (const std::bad_alloc&) {
    return 1;  // no room for the key: the child stays where it is
  }
}

HRESULT SchematicDataset::RemoveDataSource(ISchematicDataSource* dataSource) {
  if (!dataSource) return E_FAIL;
  HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  BString name;
  hr = dataSource->get_Name(name.Put());
  if (FAILED(hr)) return hr;
  // This is settled while the data source is still held, as a comparison after the removal could
  // touch a released object. The default itself is cleared only at the end, so a removal that
  // fails leaves it set.
  const bool wasDefault = IsSameObject(dataSource, defaultDataSource_);
  // Before the registry lets go: its hold may be the data source's last.
  ForgetQueryDataSource(dataSource);
  if (Unregister(Registry::kDataSources, dataSource, name.View()) != 0) {
    return ReportError(SCH_E_OBJECT_DELETED, ISchematicDataset::iid);
  }
  if (wasDefault) defaultDataSource_ = nullptr;
  return S_OK;
}

void SchematicDataset::ForgetQueryDataSource(ISchematicDataSource* dataSource) {
  // The classes keep their query data source uncounted: none may keep one the
  // registry no longer holds. The walk allocates nothing, so it cannot fail.
  auto forget = [dataSource](ISchematicChildReference* child) {
    ComPtr<ISchematicObjectClassQueryImpl> objectClass;
    // Children without this interface are passed over. The walk goes through both class
    // registries, since templates and element classes alike can have a query data source.
    if (SUCCEEDED(QueryInterfaceAs(child, &objectClass)) && objectClass) {
      objectClass->ReleaseQueryDataSource(dataSource);
    }
  };
  diagramClasses_.ForEach(forget);
  elementClasses_.ForEach(forget);
  // The attributes of the classes can keep the same data source apart from the query setting, so a
  // second walk has to clear those too.
  ForgetHeldChild(dataSource);
}

void SchematicDataset::ForgetHeldChild(IUnknown* child) {
  // The attributes of the classes keep data sources and user dispatches
  // uncounted; the walk allocates nothing, so it cannot fail.
  auto forget = [child](ISchematicChildReference* objectClass) {
    // RemoveUserDispatch uses this walk on its own, as a dispatch is kept by attributes but is not
    // a query data source.
    ComPtr<ISchematicDatasetChildRelease> holder;
    if (SUCCEEDED(QueryInterfaceAs(objectClass, &holder)) && holder) {
      holder->ReleaseDatasetChild(child);
    }
  };
  diagramClasses_.ForEach(forget);
  elementClasses_.ForEach(forget);
}

HRESULT SchematicDataset::RemoveElementClass(ISchematicElementClass* elementClass) {
  if (!elementClass) return E_FAIL;
  HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  BString name;
  hr = elementClass->get_Name(name.Put());
  if (FAILED(hr)) return hr;
  // Only the registered class itself is removed: another of its name (a row
  // that failed to load) must not take the templates' references with it.
  if (!HoldsChild(Registry::kElementClasses, elementClass, name.View())) {
    return ReportError(SCH_E_OBJECT_DELETED, ISchematicDataset::iid);
  }
  // The templates let go first, by name, while the class is still registered. If their list cannot
  // be built, the removal stops here with the class and its entries in place.
  hr = Guarded([&] {
    for (const auto& diagramClass : TemplatesUsing(elementClass))
      diagramClass->RemoveElementClass(name.Get());
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  TerminateClassEntriesOf(elementClass);
  // HoldsChild has already settled that the entry under this name is the class, so the result is
  // not looked at.
  Unregister(Registry::kElementClasses, elementClass, name.View());
  return S_OK;
}

HRESULT SchematicDataset::RemoveDiagramClass(ISchematicDiagramClass* diagramClass) {
  if (!diagramClass) return E_FAIL;
  HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  BString name;
  hr = diagramClass->get_Name(name.Put());
  if (FAILED(hr)) return hr;
  if (!HoldsChild(Registry::kDiagramClasses, diagramClass, name.View())) {
    return ReportError(SCH_E_OBJECT_DELETED, ISchematicDataset::iid);
  }
  // The class entries are ended before the registry lets go, since its hold may be the one that
  // keeps the template alive during the call.
  TerminateClassEntriesOf(diagramClass);
  Unregister(Registry::kDiagramClasses, diagramClass, name.View());
  return S_OK;
}

HRESULT SchematicDataset::RemoveUserDispatch(ISchematicUserDispatch* dispatch) {
  if (!dispatch) return E_FAIL;
  HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  BString name;
  // The key of a user dispatch is made from its ProgID, where the other removals use the name.
  hr = dispatch->get_ProgID(name.Put());
  if (FAILED(hr)) return hr;
  // Before the registry lets go: its hold may be the dispatch's last.
  if (HoldsChild(Registry::kUserDispatches, dispatch, name.View())) ForgetHeldChild(dispatch);
  if (Unregister(Registry::kUserDispatches, dispatch, name.View()) != 0) {
    return ReportError(SCH_E_OBJECT_DELETED, ISchematicDataset::iid);
  }
  return S_OK;
}

}  // namespace orvo
