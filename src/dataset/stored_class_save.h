// What the saves of templates and element classes share (class_saves.h): the
// steps that find, rename, delete and create their stored objects, written
// once over the traits of each kind.
#pragma once

#include <unordered_set>
#include <vector>

#include "com/com_ptr.h"
#include "dataset/dataset_helpers.h"
#include "dataset/kept_failure.h"
#include "dataset/schematic_dataset.h"
#include "framework/bstring.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "storage/interfaces.h"
#include "storage/report.h"

namespace orvo {

// The traits of the templates.
struct DiagramClassKind {
  using Stored = IStoredDiagramTable;
  using Class = ISchematicDiagramClass;
  using Container = ISchematicDBDiagramClassContainer;
  using Enum = IEnumStoredDiagramTable;
  static constexpr SchematicDataset::Registry kRegistry = SchematicDataset::Registry::kDiagramClasses;
  static constexpr VARIANT_BOOL kElementTable = VARIANT_FALSE;
  static HRESULT All(Container* container, Enum** all) {
    return container->get_StoredDiagramTables(all);
  }
  static HRESULT ById(Container* container, LONG id, Stored** stored) {
    return container->GetStoredDiagramTable(id, stored);
  }
  static HRESULT ByName(Container* container, BSTR name, Stored** stored) {
    return container->GetStoredDiagramTableByName(name, stored);
  }
  // The stored object of the class's parent, or null.
  static ComPtr<Stored> StoredParentOf(Class* diagramClass) {
    ComPtr<ISchematicDiagramClass> parent;
    ComPtr<ISchematicDiagramClassImpl> impl;
    ComPtr<Stored> stored;
    diagramClass->get_ParentSchematicDiagramClass(parent.Put());
    if (SUCCEEDED(QueryInterfaceAs(parent.Get(), &impl)) && impl) {
      impl->get_StoredDiagramTable(stored.Put());
    }
    return stored;
  }
};

// The traits of the element classes.
struct ElementClassKind {
  using Stored = IStoredElementClass;
  using Class = ISchematicElementClass;
  using Container = ISchematicDBElementClassContainer;
  using Enum = IEnumStoredElementClass;
  static constexpr SchematicDataset::Registry kRegistry = SchematicDataset::Registry::kElementClasses;
  static constexpr VARIANT_BOOL kElementTable = VARIANT_TRUE;
  static HRESULT All(Container* container, Enum** all) {
    return container->get_StoredElementClasses(all);
  }
  static HRESULT ById(Container* container, LONG id, Stored** stored) {
    return container->GetStoredElementClass(id, stored);
  }
  static HRESULT ByName(Container* container, BSTR name, Stored** stored) {
    return container->GetStoredElementClassByName(name, stored);
  }
  static ComPtr<Stored> StoredParentOf(Class* elementClass) {
    ComPtr<ISchematicElementClass> parent;
    ComPtr<ISchematicElementClassImpl> impl;
    ComPtr<Stored> stored;
    elementClass->get_Parent(parent.Put());
    if (SUCCEEDED(QueryInterfaceAs(parent.Get(), &impl)) && impl) {
      impl->get_StoredElementClass(stored.Put());
    }
    return stored;
  }
};

// The name an object gives through IDataset; empty when it gives none.
BString DatasetNameOf(IUnknown* object);

// Counts the rows of the orphan `stored` and deletes it when it has none or
// `force` is set; one without a table is deleted, one whose rows cannot be
// counted is kept unless forced. S_OK when nothing was to be done.
HRESULT DeleteOrphan(IUnknown* stored, bool force, bool* deleted);

// Creates a stored object under `validName` through `create(BSTR, ComPtr<Stored>*)`,
// and when the storage refuses that name, once more under the name it proposes
// (`elementTable` tells the kind of tables). `createdName` is the name it got.
template <class Stored, class Create>
HRESULT CreateWithProposal(ISchematicDBDataset* storage, BSTR validName, VARIANT_BOOL elementTable,
                           Create create, ComPtr<Stored>* made, BString* createdName);

// Grants every user of the storage's database the privileges it holds on the
// stored dataset on each of `tables` (on the first for every user, then on the
// next ...), when their names take grants; S_OK when they do not.
HRESULT GrantPrivileges(ISchematicDBDataset* storage, const std::vector<ComPtr<ITable>>& tables);

// The save of one kind: its walks over the registered classes and the stored
// objects, each step keeping its failures in `failure` and going on.
template <class Kind>
class StoredClassSave {
 public:
  using Stored = typename Kind::Stored;
  using Class = typename Kind::Class;

  StoredClassSave(SchematicDataset& dataset, typename Kind::Container* container,
                  KeptFailure& failure)
      : dataset_(dataset), container_(container), failure_(failure) {}

  // Runs one step of the save: its failure is kept, and so is an exception.
  template <class Step>
  void Run(Step step) {
    failure_.Record(Guarded(step));
  }

  // Writes each registered class, in the registry's order, through
  // `write(StoredClassSave&, Class*, IWorkspace*)`; E_UNEXPECTED without the
  // storage's workspace.
  template <class Write>
  HRESULT WriteEach(IWorkspace* workspace, Write write) {
    if (!workspace) return E_UNEXPECTED;
    for (const ComPtr<Class>& klass : Classes())
      write(*this, klass.Get(), workspace);
    return S_OK;
  }

  // The registered classes, in the registry's order. Raises std::bad_alloc.
  std::vector<ComPtr<Class>> Classes() const {
    return dataset_.ChildrenAs<Class>(Kind::kRegistry);
  }

  // A stored object found by ID whose name is not the class's takes the class's.
  HRESULT WriteNames() {
    for (const ComPtr<Class>& klass : Classes()) {
      const LONG id = IdOf(klass.Get());
      if (id == -2) continue;
      ComPtr<Stored> stored;
      Kind::ById(container_, id, stored.Put());
      ComPtr<IDataset> named;
      if (!stored || FAILED(QueryInterfaceAs(stored.Get(), &named)) || !named) continue;
      BString name, storedName;
      klass->get_Name(name.Put());
      HRESULT hr = named->get_Name(storedName.Put());
      if (SUCCEEDED(hr) && !(storedName == name)) hr = named->Rename(name.Get());
      failure_.Record(hr);
    }
    return S_OK;
  }

  // Deletes the stored objects that `isOrphan(Stored*, const BString& name)`
  // finds orphaned, that this dataset knows and that no registered class has
  // by ID.
  template <class IsOrphan>
  HRESULT DeleteOrphans(bool force, IsOrphan isOrphan) {
    std::unordered_set<LONG> registered;
    for (const ComPtr<Class>& klass : Classes())
      registered.insert(IdOf(klass.Get()));
    ComPtr<typename Kind::Enum> all;
    HRESULT hr = Kind::All(container_, all.Put());
    if (FAILED(hr) || !all) return FAILED(hr) ? hr : E_UNEXPECTED;
    // Listed first: a deletion changes what the storage lists.
    std::vector<ComPtr<Stored>> listed;
    all->Reset();
    ComPtr<Stored> stored;
    while (all->Next(stored.Put()) == S_OK && stored)
      listed.push_back(stored);
    for (const ComPtr<Stored>& candidate : listed) {
      const LONG id = StoredIdOf(candidate.Get());
      if (!isOrphan(candidate.Get(), DatasetNameOf(candidate.Get()))) continue;
      if (!dataset_.KnowsStoredRow(Kind::kRegistry, id) || registered.count(id)) continue;
      bool deleted = false;
      failure_.Record(DeleteOrphan(candidate.Get(), force, &deleted));
      if (deleted) dataset_.ForgetStoredRow(Kind::kRegistry, id);
    }
    return S_OK;
  }

  // The stored object of a class: by its ID, else by its name when this
  // dataset knows the stored object of that name.
  ComPtr<Stored> Find(Class* klass, BSTR name) const {
    ComPtr<Stored> stored;
    const LONG id = IdOf(klass);
    if (id != -2) Kind::ById(container_, id, stored.Put());
    if (stored) return stored;
    Kind::ByName(container_, name, stored.Put());
    if (stored && !dataset_.KnowsStoredRow(Kind::kRegistry, StoredIdOf(stored.Get()))) {
      stored.Reset();
    }
    return stored;
  }

  // Gives the class the stored object it was written into: its ID (and, for
  // one made in this save, the name and creation name the tables got).
  void TakeStored(Class* klass, Stored* stored) {
    const LONG id = StoredIdOf(stored);
    ComPtr<ISchematicObjectClassImpl> impl;
    QueryInterfaceAs(klass, &impl);
    if (impl && IdOf(klass) != id) failure_.Record(impl->put_ID(id));
  }
  void TakeCreated(Class* klass, BSTR name, Stored* stored, const BString& createdName);

  // Gives each stored object found by its class's ID the stored object of the
  // class's parent, when it holds another.
  HRESULT WriteParents() {
    for (const ComPtr<Class>& klass : Classes()) {
      const LONG id = IdOf(klass.Get());
      if (id == -2) continue;
      ComPtr<Stored> stored;
      Kind::ById(container_, id, stored.Put());
      if (!stored) continue;
      const ComPtr<Stored> parent = Kind::StoredParentOf(klass.Get());
      ComPtr<Stored> present;
      stored->get_Parent(present.Put());
      if (!IsSameObject(parent.Get(), present.Get())) failure_.Record(stored->putref_Parent(parent.Get()));
    }
    return S_OK;
  }

  KeptFailure& Failure() { return failure_; }
  SchematicDataset& Dataset() { return dataset_; }

 private:
  static LONG IdOf(Class* klass) {
    ComPtr<ISchematicObjectClassImpl> impl;
    return SUCCEEDED(QueryInterfaceAs(klass, &impl)) && impl ? StoredIdOf(impl.Get()) : -2;
  }

  SchematicDataset& dataset_;
  typename Kind::Container* container_;
  KeptFailure& failure_;
};

template <class Stored, class Create>
HRESULT CreateWithProposal(ISchematicDBDataset* storage, BSTR validName, VARIANT_BOOL elementTable,
                           Create create, ComPtr<Stored>* made, BString* createdName) {
  {
    // A refusal that the proposed name answers is no failure of the save.
    storage::KeptErrorInfo standing;
    if (SUCCEEDED(create(validName, made)) && *made) {
      *createdName = BString(TextOf(validName));
      return S_OK;
    }
  }
  made->Reset();
  ComPtr<IStoredDataset> stored;
  if (FAILED(QueryInterfaceAs(storage, &stored)) || !stored) return E_UNEXPECTED;
  BString proposal;
  HRESULT hr = stored->ProposeTableName(validName, elementTable, proposal.Put());
  if (SUCCEEDED(hr)) hr = create(proposal.Get(), made);
  if (FAILED(hr)) return hr;
  if (!*made) return E_FAIL;
  *createdName = std::move(proposal);
  return S_OK;
}

template <class Kind>
void StoredClassSave<Kind>::TakeCreated(Class* klass, BSTR name, Stored* stored,
                                        const BString& createdName) {
  ComPtr<IDataset> named;
  VARIANT_BOOL canRename = VARIANT_FALSE;
  if (SUCCEEDED(QueryInterfaceAs(stored, &named)) && named) named->CanRename(&canRename);
  bool renamed = false;
  if (canRename == VARIANT_TRUE) {
    // A stored object that cannot take the class's name (another has it) keeps
    // the one it was made under, and so does the class.
    storage::KeptErrorInfo standing;
    renamed = SUCCEEDED(named->Rename(name));
  }
  if (!renamed && !(createdName == BString(TextOf(name)))) {
    failure_.Record(klass->put_Name(createdName.Get()));
  }
  TakeStored(klass, stored);
  dataset_.RememberStoredRow(Kind::kRegistry, StoredIdOf(stored));
  // The class's tables are named after the name they were made under.
  ComPtr<ISchematicObjectClassImpl> impl;
  BString creationName;
  if (SUCCEEDED(QueryInterfaceAs(klass, &impl)) && impl &&
      SUCCEEDED(impl->get_CreationName(creationName.Put())) && creationName.Length() == 0) {
    impl->put_CreationName(createdName.Get());
  }
}

}  // namespace orvo
