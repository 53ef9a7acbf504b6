// The class entries of a dataset: loaded from "SCH%d_CLSENTRY", created, found
// by their pair, deleted, terminated with their classes, and the two steps of
// the template save that bring the stored entries into line with the templates.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "dataset/class_entries.h"
#include "dataset/new_child.h"
#include "dataset/schema_steps.h"
#include "dataset/schematic_diagram_class_entry.h"
#include "dataset_fixture.h"
#include "interfaces/class_ids.h"
#include "interfaces/element_types.h"
#include "interfaces/error_codes.h"
#include "stored_dataset_fixture.h"

namespace orvo::testing {
namespace {

using Registry = SchematicDataset::Registry;

// A template that holds the element classes a test gives it.
class EntryTemplate final : public TestChildBase,
                            public StubOf<EntryTemplate, ISchematicDiagramClass>,
                            public StubOf<EntryTemplate, ISchematicDiagramClassImpl>,
                            public StubOf<EntryTemplate, ISchematicObjectClassImpl> {
 public:
  using TestChildBase::TestChildBase;

  std::vector<ISchematicElementClass*> holds;  // uncounted: the registry owns them
  HRESULT holdsAnswer = S_OK;                  // of get_AssociatedSchematicElementClasses
  // The element class of each NotifyMireloDiagrams call, in call order and uncounted.
  std::vector<ISchematicElementClass*> notified;

  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
  HRESULT get_ID(LONG* id) override {
    *id = id_;
    return S_OK;
  }
  HRESULT Terminate() override {
    // The template leaves the dataset only when TerminateOnce lets the call through and there is a
    // dataset; S_OK is the answer in either case.
    if (TerminateOnce() && dataset_) dataset_->RemoveDiagramClass(this);
    return S_OK;
  }
  HRESULT IsAssociated(ISchematicElementClass* klass, VARIANT_BOOL* associated) override {
    *associated = VARIANT_FALSE;
    for (ISchematicElementClass* held : holds) {
      // Compared by COM identity, since two interface pointers to one object may differ in value.
      if (IsSameObject(held, klass)) *associated = VARIANT_TRUE;
    }
    return S_OK;
  }
  HRESULT get_AssociatedSchematicElementClasses(IEnumSchematicElementClass** classes) override {
    // The failure a test asks for comes before anything is built, so `classes` is left as it was.
    if (FAILED(holdsAnswer)) return holdsAnswer;
    // The held pointers are uncounted, so they are wrapped in ComPtrs to give the enumerator
    // counted ones.
    std::vector<ComPtr<ISchematicElementClass>> counted;
    for (ISchematicElementClass* held : holds)
      counted.emplace_back(held);
    return HandOutEnumerator<IEnumSchematicElementClass, ISchematicElementClass, 4>(counted,
                                                                                    classes);
  }
  HRESULT NotifyMireloDiagrams(ISchematicElementClass* klass) override {
    notified.push_back(klass);
    return S_OK;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<ISchematicDiagramClass, ISchematicDiagramClassImpl,
                      ISchematicObjectClassImpl>(this, riid, out)) {
      return S_OK;
    }
    // ISchematicChildReference and IUnknown are left to the base, which keeps the one identity of
    // the object.
    return SchematicChildReference::InternalQueryInterface(riid, out);
  }
};

// The templates and element classes the loaders of the test find stored, by
// name and ID; the class entries load as the library loads them.
struct StoredClasses {
  std::vector<std::pair<std::u16string, LONG>> templates, elementClasses;
  // One set for the whole program: the loaders are given only the dataset, so they read their rows
  // from here. Each test starts with it empty.
  static StoredClasses& Current() {
    static StoredClasses classes;
    return classes;
  }
};

template <class Child>
HRESULT LoadChildren(SchematicDataset& dataset, Registry registry,
                     const std::vector<std::pair<std::u16string, LONG>>& rows) {
  for (const auto& [name, id] : rows) {
    // A row is remembered as stored only if its child was really added. A child that cannot be
    // added is passed over and does not fail the load.
    if (AddChild<Child>(dataset, registry, name, id)) dataset.RememberStoredRow(registry, id);
  }
  return S_OK;
}

SchemaSteps StepsWithTestClasses() {
  // Starts from the library's own steps and replaces only the two class loaders, so the loading
  // and saving of the class entries under test is the library's.
  SchemaSteps steps = LibrarySchemaSteps();
  steps.loadDiagramClasses = [](SchematicDataset& dataset) {
    return LoadChildren<EntryTemplate>(dataset, Registry::kDiagramClasses,
                                       StoredClasses::Current().templates);
  };
  steps.loadElementClasses = [](SchematicDataset& dataset) {
    return LoadChildren<TestElementClass>(dataset, Registry::kElementClasses,
                                          StoredClasses::Current().elementClasses);
  };
  return steps;
}

class ClassEntryTest : public StoredDatasetFixture {
 protected:
  void SetUp() override {
    StoredDatasetFixture::SetUp();
    // Both are static and outlive a test, so they are emptied here; otherwise the rows and the
    // count of living children would carry over.
    StoredClasses::Current() = StoredClasses();
    ChildLog::Current() = ChildLog();
  }
  void TearDown() override {
    StoredDatasetFixture::TearDown();
    // Read after the base's TearDown, because the children live as long as the dataset holds them.
    EXPECT_EQ(ChildLog::Current().alive, 0);
  }

  // A stored template and element classes of the dataset, by name.
  ComPtr<IStoredDiagramTable> StoredTemplate(std::u16string_view name) {
    ComPtr<IStoredDiagramTable> table = storage_test::CreateTemplateTable(Storage().Get(), name);
    // Kept by name, so that Associate and Loads can find the stored object again.
    tables_[std::u16string(name)] = table;
    return table;
  }
  ComPtr<IStoredElementClass> StoredClass(std::u16string_view name) {
    ComPtr<IStoredElementClass> stored =
        storage_test::CreateElementTable(Storage().Get(), name, orvoSchematicNodeType);
    classes_[std::u16string(name)] = stored;
    return stored;
  }
  void Associate(std::u16string_view table, std::u16string_view klass) {
    // Both names must have been stored since the last ReopenFresh: for an unknown name the map's
    // operator[] gives a null pointer, and the call would go through it.
    ASSERT_EQ(tables_[std::u16string(table)]->Associate(classes_[std::u16string(klass)].Get()),
              S_OK);
  }
  // Opens the dataset again; the stored objects of the session before go with it.
  void ReopenFresh() {
    // From here on Associate and Loads have nothing to look up, so a test must call them before it
    // reopens.
    tables_.clear();
    classes_.clear();
    Reopen();
  }
  // The stored templates and classes that the dataset's loaders find.
  void Loads(std::initializer_list<std::u16string> templates,
             std::initializer_list<std::u16string> elementClasses) {
    // The rows take the real stored IDs, because a class entry finds its template and element
    // class by ID. They are added to those already listed.
    for (const std::u16string& name : templates) {
      LONG id = -2;
      tables_[name]->get_ID(&id);
      StoredClasses::Current().templates.emplace_back(name, id);
    }
    for (const std::u16string& name : elementClasses) {
      LONG id = -2;
      classes_[name]->get_ID(&id);
      StoredClasses::Current().elementClasses.emplace_back(name, id);
    }
  }
  // The stored pairs "template/class", read back from the rows.
  std::set<std::u16string> StoredPairs() {
    // A pair that is stored twice shows only once in a set, so a test that cares about doubles
    // also counts the rows of the table.
    std::set<std::u16string> pairs;
    ComPtr<IEnumStoredClassEntry> entries;
    // Asks the storage and not the dataset's own entries, so the result shows what was saved. The
    // two nulls leave the template and the class open.
    As<ISchematicDBDiagramClassEntryContainer>(Storage().Get())
        ->GetStoredClassEntries(nullptr, nullptr, entries.Put());
    ComPtr<IStoredClassEntry> entry;
    while (entries && entries->Next(entry.Put()) == S_OK && entry) {
      ComPtr<IStoredDiagramTable> table;
      ComPtr<IStoredElementClass> klass;
      entry->get_StoredDiagramTable(table.Put());
      entry->get_StoredElementClass(klass.Put());
      BString tableName, className;
      // The names come from the IDataset side of the stored table and class.
      As<IDataset>(table.Get())->get_Name(tableName.Put());
      As<IDataset>(klass.Get())->get_Name(className.Put());
      pairs.insert(std::u16string(tableName.View()) + u"/" + std::u16string(className.View()));
    }
    return pairs;
  }

  template <class I>
  ComPtr<I> Child(Registry registry, std::u16string_view name) {
    ComPtr<I> found;
    // The dataset loads its children on demand, so it must be loaded before the registry can
    // answer by name.
    Object().EnsureLoaded();
    if (ISchematicChildReference* child =
            Object().FindChild(registry, Object().KeyOf(registry, name))) {
      // Gives the test a counted reference; a name that is not registered leaves `found` null.
      child->QueryInterface(I::iid, found.PutVoid());
    }
    return found;
  }
  ComPtr<ISchematicDiagramClass> Template(std::u16string_view name) {
    return Child<ISchematicDiagramClass>(Registry::kDiagramClasses, name);
  }
  EntryTemplate* TemplateObject(std::u16string_view name) {
    // The cast holds because the template loader of these tests makes nothing but EntryTemplate
    // objects. The result is uncounted: the temporary reference ends with this statement, and the
    // pointer is good only while the dataset holds the template.
    return static_cast<EntryTemplate*>(Template(name).Get());
  }
  ComPtr<ISchematicElementClass> Class(std::u16string_view name) {
    return Child<ISchematicElementClass>(Registry::kElementClasses, name);
  }
  // Without `of` this gives every entry of the dataset; with a template or an element class, only
  // the entries that link it.
  std::vector<ComPtr<ISchematicDiagramClassEntry>> Entries(IUnknown* of = nullptr) {
    std::vector<ComPtr<ISchematicDiagramClassEntry>> entries;
    ComPtr<IEnumSchematicDiagramClassEntry> all;
    EXPECT_EQ(As<ISchematicDiagramClassEntryContainer>(dataset_.Get())
                  ->get_SchematicDiagramClassEntries(of, all.Put()),
              S_OK);
    ComPtr<ISchematicDiagramClassEntry> next;
    while (all && all->Next(next.Put()) == S_OK && next)
      entries.push_back(next);
    return entries;
  }
  static LONG EntryId(ISchematicDiagramClassEntry* entry) {
    // Neither a stored ID nor the -2 of an entry that has no row yet, so a get_ID that sets
    // nothing can be told apart.
    LONG id = -3;
    As<ISchematicDiagramClassEntryImpl>(entry)->get_ID(&id);
    return id;
  }

  std::map<std::u16string, ComPtr<IStoredDiagramTable>> tables_;
  std::map<std::u16string, ComPtr<IStoredElementClass>> classes_;
  // Must stay above `scope_`, which is built from it: members are made in the order of their
  // declaration and go in the reverse order, so the steps outlive the scope.
  SchemaSteps steps_ = StepsWithTestClasses();
  ScopedSchemaSteps scope_{steps_};
};

TEST_F(ClassEntryTest, EntriesLoadWithTheirIdsAndTheClassesLoadedSoFar) {
  StoredTemplate(u"Network");
  StoredClass(u"Pipes");
  StoredClass(u"Valves");
  Associate(u"Network", u"Pipes");
  Associate(u"Network", u"Valves");
  // Each Associate has written one row.
  ASSERT_EQ(Count(TableName(kClassEntryTableTemplate)), 2);
  // Loads needs the stored objects that ReopenFresh drops, so its rows are gathered now and put
  // aside. The exchange leaves the lists empty for the first opening. Valves is left out, so its
  // class stays unloaded in the second opening too.
  const StoredClasses later = [&] {
    Loads({u"Network"}, {u"Pipes"});
    return std::exchange(StoredClasses::Current(), StoredClasses());
  }();

  // Before their classes load, the entries stand with their IDs alone.
  ReopenFresh();
  std::vector<ComPtr<ISchematicDiagramClassEntry>> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  std::set<LONG> ids;
  for (const auto& entry : entries) {
    ids.insert(EntryId(entry.Get()));
    ComPtr<ISchematicDiagramClass> diagramClass;
    EXPECT_EQ(entry->get_SchematicDiagramClass(diagramClass.Put()), S_OK);
    // A link whose class is not loaded is null with S_OK, not an error.
    EXPECT_FALSE(diagramClass);
  }
  EXPECT_EQ(ids, (std::set<LONG>{1, 2}));

  StoredClasses::Current() = later;
  // A client's reference to an entry also counts on its dataset, so these are given up before the
  // dataset is opened again.
  entries.clear();
  ReopenFresh();
  // Valves has no loaded class, yet its entry is listed: two entries in all, two for Network and
  // one for Pipes.
  EXPECT_EQ(Entries().size(), 2u);
  EXPECT_EQ(Entries(Class(u"Pipes").Get()).size(), 1u);
  EXPECT_EQ(Entries(Template(u"Network").Get()).size(), 2u);
  ComPtr<ISchematicDiagramClassEntry> pipes = Entries(Class(u"Pipes").Get()).front();
  ComPtr<ISchematicDiagramClass> diagramClass;
  ComPtr<ISchematicElementClass> elementClass;
  ComPtr<ISchematicDataset> parent;
  pipes->get_SchematicDiagramClass(diagramClass.Put());
  pipes->get_SchematicElementClass(elementClass.Put());
  pipes->get_SchematicDataset(parent.Put());
  // The entry links the very objects of the registries, not copies of them.
  EXPECT_TRUE(IsSameObject(diagramClass.Get(), Template(u"Network").Get()));
  EXPECT_TRUE(IsSameObject(elementClass.Get(), Class(u"Pipes").Get()));
  EXPECT_TRUE(IsSameObject(parent.Get(), dataset_.Get()));
}

TEST_F(ClassEntryTest, RowsWithBadIdsAreLeftOut) {
  const std::u16string rows = TableName(kClassEntryTableTemplate);
  // Only the last row has three positive IDs. The others fail on an entry ID of 0 or -4, a
  // template ID of -1 or an element class ID of 0. 77 and 78 belong to no class, which does not
  // drop the entry but leaves its links null.
  Execute(u"INSERT INTO " + rows +
          u" (ID, DIAGRAMCLASSID, ELEMENTCLASSID) VALUES (0, 50, 51), (-4, 52, 53), "
          u"(10, -1, 54), (11, 55, 0), (12, 77, 78)");
  ReopenFresh();
  std::vector<ComPtr<ISchematicDiagramClassEntry>> entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(EntryId(entries.front().Get()), 12);
  ComPtr<ISchematicElementClass> none;
  entries.front()->get_SchematicElementClass(none.Put());
  EXPECT_FALSE(none);
  // Run directly on a dataset whose entries are already loaded, the loader answers E_UNEXPECTED.
  EXPECT_EQ(LoadClassEntries(Object()), E_UNEXPECTED);
}

TEST_F(ClassEntryTest, EntryOfAPairIsCreatedOnceFoundAndDeleted) {
  StoredTemplate(u"Network");
  StoredClass(u"Pipes");
  StoredClass(u"Valves");
  Loads({u"Network"}, {u"Pipes", u"Valves"});
  DesignMode(true);
  ComPtr<ISchematicDatasetImpl> impl = As<ISchematicDatasetImpl>(dataset_.Get());
  ComPtr<ISchematicDiagramClassEntry> entry;
  ASSERT_EQ(impl->CreateSchematicDiagramClassEntry(Template(u"Network").Get(),
                                                   Class(u"Pipes").Get(), entry.Put()),
            S_OK);
  // A new entry has no row yet, and -2 stands in for its ID.
  EXPECT_EQ(EntryId(entry.Get()), -2);
  // Creating the entry tells the template once, with the element class that was added.
  EXPECT_EQ(TemplateObject(u"Network")->notified,
            std::vector<ISchematicElementClass*>{Class(u"Pipes").Get()});
  VARIANT_BOOL modified = VARIANT_FALSE;
  dataset_->get_SchemaModified(&modified);
  // A new entry counts as a change of the schema.
  EXPECT_EQ(modified, VARIANT_TRUE);

  ComPtr<ISchematicDiagramClassEntry> again;
  // The same pair is refused while its entry is in the list; the deletion further down frees it.
  EXPECT_EQ(impl->CreateSchematicDiagramClassEntry(Template(u"Network").Get(),
                                                   Class(u"Pipes").Get(), again.Put()),
            SCH_E_CLASSENTRY_EXISTS);
  EXPECT_EQ(impl->CreateSchematicDiagramClassEntry(nullptr, Class(u"Pipes").Get(), again.Put()),
            E_UNEXPECTED);
  EXPECT_EQ(impl->CreateSchematicDiagramClassEntry(Template(u"Network").Get(),
                                                   Class(u"Pipes").Get(), nullptr),
            E_POINTER);

  ComPtr<ISchematicDiagramClassEntryContainer> container =
      As<ISchematicDiagramClassEntryContainer>(dataset_.Get());
  ComPtr<ISchematicDiagramClassEntry> found;
  EXPECT_EQ(container->GetSchematicDiagramClassEntry(Template(u"Network").Get(),
                                                     Class(u"Pipes").Get(), found.Put()),
            S_OK);
  EXPECT_TRUE(IsSameObject(found.Get(), entry.Get()));
  // S_FALSE is a success code, so SUCCEEDED alone does not tell that an entry was found; the null
  // pointer does.
  EXPECT_EQ(container->GetSchematicDiagramClassEntry(Template(u"Network").Get(),
                                                     Class(u"Valves").Get(), found.Put()),
            S_FALSE);
  EXPECT_FALSE(found);

  // `entry` keeps the object alive after its deletion, so its methods can still be called. They
  // answer SCH_E_OBJECT_DELETED, and so does a second Delete.
  EXPECT_EQ(entry->Delete(), S_OK);
  EXPECT_TRUE(Entries().empty());
  LONG id = 0;
  ComPtr<ISchematicDiagramClass> diagramClass;
  EXPECT_EQ(As<ISchematicDiagramClassEntryImpl>(entry.Get())->get_ID(&id), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(entry->get_SchematicDiagramClass(diagramClass.Put()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(entry->Delete(), SCH_E_OBJECT_DELETED);
  // The pair is free again.
  EXPECT_EQ(impl->CreateSchematicDiagramClassEntry(Template(u"Network").Get(),
                                                   Class(u"Pipes").Get(), again.Put()),
            S_OK);
}

TEST_F(ClassEntryTest, TerminationTakesAnEntryOutOfTheListOnce) {
  StoredTemplate(u"Network");
  StoredClass(u"Pipes");
  StoredClass(u"Valves");
  Associate(u"Network", u"Pipes");
  Associate(u"Network", u"Valves");
  ReopenFresh();
  std::vector<ComPtr<ISchematicDiagramClassEntry>> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  ComPtr<ISchematicDiagramClassEntryImpl> first =
      As<ISchematicDiagramClassEntryImpl>(entries.front().Get());
  EXPECT_EQ(first->Terminate(), S_OK);
  // The second call succeeds too, but takes nothing more out: one entry of the two is left.
  EXPECT_EQ(first->Terminate(), S_OK);
  EXPECT_EQ(Entries().size(), 1u);

  // An entry that no list holds, and that links nothing yet.
  ComPtr<ISchematicDiagramClassEntry> loose;
  // Made by the class factory, so it has no dataset, no links and no place in a list.
  ASSERT_EQ(CoCreateInstance(CLSID_SchematicDiagramClassEntry, nullptr, CLSCTX_INPROC_SERVER,
                             ISchematicDiagramClassEntry::iid, loose.PutVoid()),
            S_OK);
  ComPtr<ISchematicDiagramClass> diagramClass;
  ComPtr<ISchematicElementClass> elementClass;
  ComPtr<ISchematicDataset> parent;
  EXPECT_EQ(loose->get_SchematicDiagramClass(diagramClass.Put()), S_OK);
  EXPECT_EQ(loose->get_SchematicElementClass(elementClass.Put()), S_OK);
  // The missing links are answered with S_OK and null, as for an entry whose classes are not
  // loaded.
  EXPECT_EQ(loose->get_SchematicDataset(parent.Put()), S_OK);
  EXPECT_FALSE(diagramClass || elementClass || parent);
  EXPECT_EQ(As<ISchematicDiagramClassEntryImpl>(loose.Get())->Terminate(), S_OK);
  // Removing an entry that is not in the list is no error and leaves the one listed entry in
  // place.
  EXPECT_EQ(Object().RemoveClassEntry(loose.Get()), S_OK);
  EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(ClassEntryTest, ReleaseOfTheListLetsGoOfEveryHold) {
  // An entry whose termination cannot take it out of the list: it knows no dataset.
  ChildHold hold;
  // An uncounted pointer to the object whose reference `hold` owns.
  SchematicDiagramClassEntry* made = nullptr;
  ASSERT_EQ(NewChildOf(Object(), &hold, &made), S_OK);
  made->Link(nullptr, nullptr, nullptr);
  ASSERT_EQ(Object().AppendClassEntry(made), S_OK);
  // The creation reference now belongs to the list, so the hold gives it up without releasing it;
  // otherwise the list would be left with a reference that is gone.
  ISchematicChildReference* listed = hold.Detach();
  listed->put_Parent(nullptr);  // the client's reference below counts on nothing else
  ComPtr<ISchematicDiagramClassEntry> held;
  listed->QueryInterface(ISchematicDiagramClassEntry::iid, held.PutVoid());
  // The entry's own termination cannot remove it here, so the list itself must drop its reference
  // and empty itself.
  Object().TerminateClassEntries();
  EXPECT_TRUE(Entries().empty());
  // AddRef answers the new count; it would be 3 if the list still held the entry.
  EXPECT_EQ(held->AddRef(), 2u);  // the client's reference and this one: the list's is gone
  held->Release();
}

TEST_F(ClassEntryTest, RemovedElementClassTakesItsEntriesAlong) {
  StoredTemplate(u"Network");
  StoredClass(u"Pipes");
  StoredClass(u"Valves");
  Associate(u"Network", u"Pipes");
  Associate(u"Network", u"Valves");
  Loads({u"Network"}, {u"Pipes", u"Valves"});
  ReopenFresh();
  ASSERT_EQ(Entries().size(), 2u);
  // The element class goes out of the dataset, and the entries that link it go with it. The stored
  // row of Network and Pipes stays until the save below.
  As<ISchematicElementClassImpl>(Class(u"Pipes").Get())->Terminate();
  std::vector<ComPtr<ISchematicDiagramClassEntry>> left = Entries();
  ASSERT_EQ(left.size(), 1u);
  ComPtr<ISchematicElementClass> valves;
  left.front()->get_SchematicElementClass(valves.Put());
  // The entry of the other class is untouched by the termination.
  EXPECT_TRUE(IsSameObject(valves.Get(), Class(u"Valves").Get()));
  // The template now holds Valves alone; the save drops the stored entry of Pipes.
  TemplateObject(u"Network")->holds = {Class(u"Valves").Get()};
  EXPECT_EQ(Object().SaveClassEntries(), S_OK);
  EXPECT_EQ(StoredPairs(), (std::set<std::u16string>{u"Network/Valves"}));
}

TEST_F(ClassEntryTest, SaveDropsOnlyStoredEntriesThatLoadedClassesNoLongerWant) {
  for (const char16_t* name : {u"Network", u"Gone", u"Unloaded"})
    StoredTemplate(name);
  for (const char16_t* name : {u"Pipes", u"Valves", u"Unread"})
    StoredClass(name);
  Associate(u"Network", u"Pipes");   // wanted
  Associate(u"Network", u"Valves");  // no longer wanted
  Associate(u"Gone", u"Pipes");      // its template was removed
  Associate(u"Unloaded", u"Pipes");  // its template did not load
  Associate(u"Network", u"Unread");  // its element class did not load
  Loads({u"Network", u"Gone"}, {u"Pipes", u"Valves"});
  ReopenFresh();
  // Valves is loaded but not held, so its entry is no longer wanted.
  TemplateObject(u"Network")->holds = {Class(u"Pipes").Get()};
  // Gone loads and is then removed, while Unloaded never loads. Neither is in the dataset at the
  // save, but only the row of Gone may go, since a class that did not load says nothing about
  // whether its entries are wanted.
  As<ISchematicDiagramClassImpl>(Template(u"Gone").Get())->Terminate();
  EXPECT_EQ(Object().SaveClassEntries(), S_OK);
  // Of the five rows, Network/Valves and Gone/Pipes are dropped. The rows with a side that did not
  // load are kept, so a partial load loses no stored data.
  EXPECT_EQ(StoredPairs(),
            (std::set<std::u16string>{u"Network/Pipes", u"Unloaded/Pipes", u"Network/Unread"}));
}

TEST_F(ClassEntryTest, WriteAddsTheStoredEntriesTheTemplatesNeed) {
  StoredTemplate(u"Network");
  StoredTemplate(u"Failing");
  StoredClass(u"Pipes");
  StoredClass(u"Valves");
  Associate(u"Network", u"Pipes");
  Loads({u"Network", u"Failing"}, {u"Pipes", u"Valves"});
  // A template and a class that have no stored table.
  StoredClasses::Current().templates.emplace_back(u"Unstored", 90);
  // The IDs 90 and 91 match nothing in the storage, so no stored entry can be made for either
  // object.
  StoredClasses::Current().elementClasses.emplace_back(u"Loose", 91);
  ReopenFresh();
  ASSERT_EQ(Entries().size(), 1u);
  // Pipes is stored already, Valves lacks its row, and Loose has no stored class to link.
  TemplateObject(u"Network")->holds = {Class(u"Pipes").Get(), Class(u"Valves").Get(),
                                       Class(u"Loose").Get()};
  TemplateObject(u"Unstored")->holds = {Class(u"Pipes").Get()};
  // This template cannot say which classes it holds.
  TemplateObject(u"Failing")->holdsAnswer = E_ACCESSDENIED;
  // The error of the one template is handed back, yet the missing row of Network is written. Loose
  // and Unstored add no row.
  EXPECT_EQ(Object().WriteClassEntries(), E_ACCESSDENIED);
  EXPECT_EQ(StoredPairs(), (std::set<std::u16string>{u"Network/Pipes", u"Network/Valves"}));
  EXPECT_EQ(Object().WriteClassEntries(), E_ACCESSDENIED);
  // The second run finds both pairs stored and adds nothing. The rows are counted because
  // StoredPairs would hide a double.
  EXPECT_EQ(Count(TableName(kClassEntryTableTemplate)), 2);
}

// The two save steps on a storage object without the containers they need.
class ClassEntryStepsTest : public DatasetTest {};

TEST_F(ClassEntryStepsTest, SaveStepsNeedTheStorageContainers) {
  ASSERT_EQ(Attach(), S_OK);
  // Without the containers each step fails, so the caller cannot take it for a save that had
  // nothing to do.
  EXPECT_EQ(dataset_->SaveClassEntries(), E_UNEXPECTED);
  EXPECT_EQ(dataset_->WriteClassEntries(), E_UNEXPECTED);
}

}  // namespace
}  // namespace orvo::testing
