/*
 * Checks the dataset's registries of data sources, element classes, diagram classes and user
 * dispatches: loading, lookup, creation, renaming, removal and enumeration. Registries load on
 * first use, and the schema steps double records which loaders ran and can inject their results.
 * Children are registered with Add or created through the dataset, then sought by name, ID or
 * parent. Refusals are checked twice, by the returned code and by the registry being unchanged
 * afterwards. ChildLog counts the living children, which shows whether a refused, removed or
 * half-made child was let go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "com/com_object.h"
#include "com/text.h"
#include "dataset/dataset_fixture.h"
#include "frame/hash_map.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

using Step = SchemaStepsDouble::Step;

class RegistriesTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    ASSERT_EQ(Attach(), S_OK);
  }
  // The interface pointers hold references on the dataset, so they're dropped before the base
  // class tears it down.
  void TearDown() override {
    dataSources_ = nullptr;
    elementClasses_ = nullptr;
    templates_ = nullptr;
    DatasetTest::TearDown();
  }

  // The member owns the reference behind the raw pointer, which stays usable until the next call
  // or TearDown. The two accessors below work the same way.
  ISchematicDataSourceContainer* DataSources() {
    dataSources_ = As<ISchematicDataSourceContainer>();
    return dataSources_.Get();
  }
  ISchematicElementClassContainer* ElementClasses() {
    elementClasses_ = As<ISchematicElementClassContainer>();
    return elementClasses_.Get();
  }
  ISchematicDiagramClassContainer* Templates() {
    templates_ = As<ISchematicDiagramClassContainer>();
    return templates_.Get();
  }

  // The names an enumerator hands out, in its order.
  template <class IEnum>
  static std::vector<std::string> NamesOf(IEnum* items) {
    // Reads until Next answers anything other than S_OK, so an error ends the list just as its
    // natural end does. Callers compare the complete list, which exposes one that stops early.
    std::vector<std::string> names;
    ComPtr<typename IEnum::item_interface> item;
    while (items->Next(item.Put()) == S_OK) {
      BString name;
      NameOfItem(item.Get(), name.Put());
      names.push_back(com::Utf16ToUtf8(name.View()));
    }
    return names;
  }
  static void NameOfItem(ISchematicDataSource* item, BSTR* name) { item->get_Name(name); }
  static void NameOfItem(ISchematicElementClass* item, BSTR* name) { item->get_Name(name); }
  static void NameOfItem(ISchematicDiagramClass* item, BSTR* name) { item->get_Name(name); }
  // A user dispatch is identified by its ProgID, so this overload reads that instead of a name.
  // The overloads let NamesOf and NameOf serve every kind listed here.
  static void NameOfItem(ISchematicUserDispatch* item, BSTR* name) { item->get_ProgID(name); }
  template <class Item>
  static std::string NameOf(Item* item) {
    BString name;
    NameOfItem(item, name.Put());
    return com::Utf16ToUtf8(name.View());
  }

  ComPtr<ISchematicDataSourceContainer> dataSources_;
  ComPtr<ISchematicElementClassContainer> elementClasses_;
  ComPtr<ISchematicDiagramClassContainer> templates_;
};

// ---------------------------------------------------------------------------
// The lazy load

TEST_F(RegistriesTest, LoadsOnceOnFirstUseInItsOrder) {
  auto* templateA = Add<TestDiagramClass>(Registry::kDiagramClasses, u"A");
  auto* elementB = Add<TestElementClass>(Registry::kElementClasses, u"B");
  ASSERT_TRUE(templateA && elementB);
  VARIANT_BOOL loadedDuringLoad = VARIANT_FALSE;
  // Runs inside the load and calls back into the dataset. If such a call started the load again,
  // the loaders would appear in steps_.calls more than once.
  steps_.work[Step::kLoadDataSources] = [&](SchematicDataset& dataset) {
    // Calls of the loaders on the dataset do not start the load again.
    ComPtr<ISchematicDataSource> found;
    BString name = Text(u"CURRENTDS");
    dataset.FindDataSourceByName(name.Get(), found.Put());
    ComPtr<ISchematicDatasetImpl> impl = As<ISchematicDatasetImpl>();
    impl->get_IsLoaded(&loadedDuringLoad);
    return E_FAIL;  // not looked at
  };
  ComPtr<IEnumSchematicDataSource> all;
  EXPECT_EQ(DataSources()->get_SchematicDataSources(all.Put()), S_OK);
  EXPECT_EQ(DataSources()->get_SchematicDataSources(all.Put()), S_OK);
  // The flag is already true while the first loader is still running; that is what stops the
  // nested calls from loading again.
  EXPECT_EQ(loadedDuringLoad, VARIANT_TRUE);
  // Two enumerations, but each loader appears once, so the second call found the registries
  // loaded. The three later steps also ran although the first one failed.
  EXPECT_EQ(steps_.calls, (std::vector<std::string>{"load data sources", "load templates",
                                                    "load element classes", "load class entries"}));
  // Templates are resolved before element classes. Both children were registered before the load,
  // so it covers entries that were already there.
  EXPECT_EQ(Events(), (std::vector<std::string>{"resolve template A", "resolve element class B"}));
}

TEST_F(RegistriesTest, ImportsTheLegacyModelInDesignModeAndAnswersItsResult) {
  storage_->older = VARIANT_TRUE;
  // SetUp has already attached a dataset to this storage. A new one is needed so that it meets the
  // storage with the older mark set.
  NewDataset();
  ASSERT_EQ(Attach(), S_OK);
  // Unlike the result of a data source loader, the result of the import is handed to the caller
  // whose call started the load.
  steps_.work[Step::kImportLegacyModel] = [](SchematicDataset&) { return E_ACCESSDENIED; };
  ComPtr<IEnumSchematicDataSource> all;
  EXPECT_EQ(DataSources()->get_SchematicDataSources(all.Put()), E_ACCESSDENIED);
  EXPECT_EQ(steps_.calls.back(), "import legacy");
  EXPECT_TRUE(steps_.designModeSeen.back());
  // Starts as true, so reading false proves that the getter wrote it and that design mode was left
  // again after the failed import.
  VARIANT_BOOL designMode = VARIANT_TRUE;
  Dataset()->get_DesignMode(&designMode);
  EXPECT_EQ(designMode, VARIANT_FALSE);
  // Loaded all the same: the next call finds the registries as they are.
  EXPECT_EQ(DataSources()->get_SchematicDataSources(all.Put()), S_OK);
}

// ---------------------------------------------------------------------------
// Keys and lookups

TEST_F(RegistriesTest, DataSourcesAreKeyedExactlyAndClassesWithoutRegardToCase) {
  // Six registrations leave four children: both data sources, since their keys differ in case, but
  // only one element class and one template. Equal names in different registries don't collide.
  EXPECT_TRUE(Add<TestDataSource>(Registry::kDataSources, u"Roads"));
  EXPECT_TRUE(Add<TestDataSource>(Registry::kDataSources, u"ROADS"));
  EXPECT_TRUE(Add<TestElementClass>(Registry::kElementClasses, u"Roads"));
  EXPECT_FALSE(Add<TestElementClass>(Registry::kElementClasses, u"ROADS"));
  EXPECT_TRUE(Add<TestDiagramClass>(Registry::kDiagramClasses, u"Roads"));
  EXPECT_FALSE(Add<TestDiagramClass>(Registry::kDiagramClasses, u"roads"));
  // A refused registration leaves the first child in place and leaks nothing.
  EXPECT_EQ(ChildLog::Current().alive, 4);
  // Fatal on purpose: the lines below index into the list.
  ASSERT_EQ(reporter_.Reports().size(), 2u);
  EXPECT_EQ(reporter_.Reports()[0].code, SCH_E_ELEMENTCLASS_EXISTS);
  EXPECT_EQ(reporter_.Reports()[1].code, SCH_E_DIAGRAMCLASS_EXISTS);

  BString lower = Text(u"roads");
  ComPtr<ISchematicDataSource> dataSource;
  ComPtr<ISchematicElementClass> elementClass;
  ComPtr<ISchematicDiagramClass> diagramClass;
  // A name that isn't found is no error: the answer is S_FALSE and the out pointer is null.
  // Callers therefore can't rely on SUCCEEDED alone.
  EXPECT_EQ(DataSources()->GetSchematicDataSource(lower.Get(), dataSource.Put()), S_FALSE);
  EXPECT_FALSE(dataSource);
  EXPECT_EQ(ElementClasses()->GetSchematicElementClass(lower.Get(), elementClass.Put()), S_OK);
  EXPECT_EQ(Templates()->GetSchematicDiagramClass(lower.Get(), diagramClass.Put()), S_OK);
  // A null name counts as not found, while a null out pointer is refused with E_POINTER.
  EXPECT_EQ(ElementClasses()->GetSchematicElementClass(nullptr, elementClass.Put()), S_FALSE);
  EXPECT_EQ(ElementClasses()->GetSchematicElementClass(lower.Get(), nullptr), E_POINTER);
}

TEST_F(RegistriesTest, AnElementClassComesBeforeATemplateOfTheSameName) {
  auto* template_ = Add<TestDiagramClass>(Registry::kDiagramClasses, u"Mains");
  BString name = Text(u"MAINS");
  ComPtr<ISchematicObjectClass> found;
  // With no element class of that name the template is found. The same search changes its answer
  // as soon as an element class takes the name, although the template was registered first.
  EXPECT_EQ(dataset_->FindObjectClassByName(name.Get(), nullptr, found.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(found.Get(), static_cast<ISchematicDiagramClass*>(template_)));
  auto* elementClass = Add<TestElementClass>(Registry::kElementClasses, u"Mains");
  EXPECT_EQ(dataset_->FindObjectClassByName(name.Get(), nullptr, found.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(found.Get(), static_cast<ISchematicElementClass*>(elementClass)));
}

TEST_F(RegistriesTest, AParentFilterKeepsTheClassesOfThatParent) {
  auto* parent = Add<TestElementClass>(Registry::kElementClasses, u"Parent");
  auto* child = Add<TestElementClass>(Registry::kElementClasses, u"Child");
  auto* orphan = Add<TestElementClass>(Registry::kElementClasses, u"Orphan");
  auto* template_ = Add<TestDiagramClass>(Registry::kDiagramClasses, u"Template");
  child->SetParent(parent);
  (void)orphan;
  // The filter as another interface of the parent: the same object all the same.
  ComPtr<IUnknown> filter;
  static_cast<ISchematicElementClass*>(parent)->QueryInterface(ISchematicObjectClassImpl::iid,
                                                               filter.PutVoid());
  BString childName = Text(u"Child"), orphanName = Text(u"Orphan");
  ComPtr<ISchematicElementClass> found;
  EXPECT_EQ(dataset_->FindElementClassByName(childName.Get(), filter.Get(), found.Put()), S_OK);
  // Orphan is registered but has no parent, so the filter excludes it. The out pointer, which
  // still held Child from the call before, has to come back null.
  EXPECT_EQ(dataset_->FindElementClassByName(orphanName.Get(), filter.Get(), found.Put()), S_FALSE);
  EXPECT_FALSE(found);
  ComPtr<ISchematicObjectClass> objectClass;
  EXPECT_EQ(dataset_->FindObjectClassByName(childName.Get(), filter.Get(), objectClass.Put()),
            S_OK);
  // A template as parent looks among the templates only; a data source is no parent.
  auto* dataSource = Add<TestDataSource>(Registry::kDataSources, u"Source");
  // Child is an element class, so a search confined to the templates can't find it.
  EXPECT_EQ(
      dataset_->FindObjectClassByName(
          childName.Get(), static_cast<ISchematicDiagramClass*>(template_), objectClass.Put()),
      S_FALSE);
  EXPECT_EQ(dataset_->FindObjectClassByName(
                childName.Get(), static_cast<ISchematicDataSource*>(dataSource), objectClass.Put()),
            S_FALSE);
}

TEST_F(RegistriesTest, LooksUpByStoredID) {
  Add<TestDataSource>(Registry::kDataSources, u"CURRENTDS");
  // The data source and the element class share ID 3 on purpose: IDs are told apart by kind, and
  // the template lookup for 3 further down finds nothing.
  Add<TestDataSource>(Registry::kDataSources, u"Network", 3);
  Add<TestElementClass>(Registry::kElementClasses, u"Poles", 3);
  Add<TestDiagramClass>(Registry::kDiagramClasses, u"Overview", 8);
  auto* impl = As<ISchematicDatasetImpl>().Get();
  ComPtr<ISchematicDataSource> dataSource;
  ComPtr<ISchematicElementClass> elementClass;
  ComPtr<ISchematicDiagramClass> diagramClass;
  // A negative ID is refused as an error, whereas an unused one such as 3 among the templates
  // gives S_FALSE.
  EXPECT_EQ(impl->GetSchematicDataSourceByID(-1, dataSource.Put()), E_UNEXPECTED);
  // CURRENTDS was registered without an explicit ID and is the one that ID 0 finds.
  ASSERT_EQ(impl->GetSchematicDataSourceByID(0, dataSource.Put()), S_OK);
  EXPECT_EQ(NameOf(dataSource.Get()), "CURRENTDS");
  ASSERT_EQ(impl->GetSchematicDataSourceByID(3, dataSource.Put()), S_OK);
  EXPECT_EQ(NameOf(dataSource.Get()), "Network");
  EXPECT_EQ(impl->GetSchematicElementClassByID(3, elementClass.Put()), S_OK);
  EXPECT_EQ(impl->GetSchematicDiagramClassByID(8, diagramClass.Put()), S_OK);
  EXPECT_EQ(impl->GetSchematicDiagramClassByID(3, diagramClass.Put()), S_FALSE);
  EXPECT_FALSE(diagramClass);
}

// The order in which a hash map of the registry's keys walks them: bucket by
// bucket, and within a bucket in ascending hash order, whatever the order of
// registration.
std::vector<std::string> ExpectedOrder(const std::vector<std::u16string>& names, bool upperKeys) {
  // The values point into the caller's vector, so the result can show the original spelling even
  // where the key is in upper case. The vector must not change while the map is in use.
  HashMap<String, const std::u16string*> map;
  for (const std::u16string& name : names)
    map.Insert(upperKeys ? com::ToUpper(name) : name, &name);
  std::vector<std::string> order;
  // Next advances the position itself, so the loop has no step of its own; it ends when no node is
  // left.
  for (auto it = map.First(); it.node;) {
    const std::u16string* name = nullptr;
    map.Next(it, nullptr, &name);
    order.push_back(com::Utf16ToUtf8(*name));
  }
  return order;
}

TEST_F(RegistriesTest, EnumeratesEachEntryOnceInBucketOrder) {
  std::vector<std::u16string> names;
  // 7 and 34 have no common factor, so i * 7 % 34 gives each number from 0 to 33 once but out of
  // order: 0, 7, 14, 21, 28, 1, 8 and so on. The enumeration can't match by merely repeating the
  // order of registration.
  for (int i = 0; i < 34; ++i)
    names.push_back(u"Class" + com::Utf8ToUtf16(std::to_string(i * 7 % 34)));
  for (const std::u16string& name : names) {
    ASSERT_TRUE(Add<TestElementClass>(Registry::kElementClasses, name));
    ASSERT_TRUE(Add<TestDataSource>(Registry::kDataSources, name));
  }
  ComPtr<IEnumSchematicElementClass> classes;
  ASSERT_EQ(ElementClasses()->get_SchematicElementClasses(classes.Put()), S_OK);
  // Element classes are keyed in upper case and data sources as written. The hashes differ, so the
  // same 34 names may come out in two different orders.
  EXPECT_EQ(NamesOf(classes.Get()), ExpectedOrder(names, true));
  ComPtr<IEnumSchematicDataSource> dataSources;
  ASSERT_EQ(DataSources()->get_SchematicDataSources(dataSources.Put()), S_OK);
  EXPECT_EQ(NamesOf(dataSources.Get()), ExpectedOrder(names, false));
}

// ---------------------------------------------------------------------------
// Creation

TEST_F(RegistriesTest, CreatesAndRegistersANewChildAndSavesTheSchema) {
  BString name = Text(u"Valves");
  ComPtr<ISchematicElementClass> created;
  ASSERT_EQ(Dataset()->CreateSchematicElementClass(name.Get(), 1, created.Put()), S_OK);
  ComPtr<ISchematicElementClass> found;
  EXPECT_EQ(ElementClasses()->GetSchematicElementClass(name.Get(), found.Put()), S_OK);
  // The lookup has to return the very object that was created, not another one with the same name.
  EXPECT_EQ(found.Get(), created.Get());
  // Outside a design session the change is saved at once.
  EXPECT_EQ(steps_.calls.back(), "save templates");
  EXPECT_EQ(ElementClasses()->GetSchematicElementClass(name.Get(), nullptr), E_POINTER);
}

TEST_F(RegistriesTest, RefusesATakenNameWithTheExistsCode) {
  Add<TestDiagramClass>(Registry::kDiagramClasses, u"Overview");
  Add<TestElementClass>(Registry::kElementClasses, u"Poles");
  Add<TestDataSource>(Registry::kDataSources, u"Network");
  // The class names differ from the registered ones in case and are still taken; the data source
  // name has to match exactly to be refused.
  BString overview = Text(u"OVERVIEW"), poles = Text(u"poles"), network = Text(u"Network");
  ComPtr<ISchematicDiagramClass> diagramClass;
  ComPtr<ISchematicElementClass> elementClass;
  ComPtr<ISchematicDataSource> dataSource;
  EXPECT_EQ(Dataset()->CreateSchematicDiagramClass(overview.Get(), diagramClass.Put()),
            SCH_E_DIAGRAMCLASS_EXISTS);
  EXPECT_EQ(Dataset()->CreateSchematicElementClass(poles.Get(), 2, elementClass.Put()),
            SCH_E_ELEMENTCLASS_EXISTS);
  // The connection object is only handed to the data source; any object serves.
  auto* connection = reinterpret_cast<ISchematicConnection*>(storage_.Get());
  EXPECT_EQ(Dataset()->CreateSchematicDataSource(network.Get(), connection, dataSource.Put()),
            SCH_E_DATASOURCE_EXISTS);
  // One report for each refusal. All of them name ISchematicDataset as the failing interface and
  // carry no argument.
  ASSERT_EQ(reporter_.Reports().size(), 3u);
  for (const ErrorReport& report : reporter_.Reports()) {
    EXPECT_EQ(report.failing, ISchematicDataset::iid);
    EXPECT_FALSE(report.hasArgument);
  }
  EXPECT_FALSE(diagramClass || elementClass || dataSource);
}

TEST_F(RegistriesTest, ATakenUserDispatchNameHandsOutTheDispatchThatHasIt) {
  auto* existing = Add<TestUserDispatch>(Registry::kUserDispatches, u"Calc.Tool");
  BString name = Text(u"Calc.Tool");
  ComPtr<ISchematicUserDispatch> created;
  // The call fails, yet the out pointer is set. Callers have to release it even on E_FAIL, which
  // differs from the other kinds, where a refusal leaves it null.
  EXPECT_EQ(As<ISchematicDatasetImpl>()->CreateSchematicUserDispatch(name.Get(), created.Put()),
            E_FAIL);
  EXPECT_EQ(created.Get(), static_cast<ISchematicUserDispatch*>(existing));
}

TEST_F(RegistriesTest, ChecksTheArgumentsBeforeLoading) {
  ComPtr<ISchematicElementClass> elementClass;
  ComPtr<ISchematicDiagramClass> diagramClass;
  ComPtr<ISchematicDataSource> dataSource;
  ComPtr<ISchematicUserDispatch> dispatch;
  // The connection object is only handed to the data source; any object serves.
  auto* connection = reinterpret_cast<ISchematicConnection*>(storage_.Get());
  BString empty = Text(u""), drawings = Text(u"Drawings");
  // The stored NAME columns hold 255 units.
  BString tooLong(std::u16string(256, u'n'));
  // The function objects put off each call until the loop below. They capture the out pointers by
  // reference, so one check after the loop covers all of them.
  struct Case {
    const char* what;
    std::function<HRESULT()> create;
    HRESULT expected;
  };
  const Case cases[] = {
      {"drawing class",
       [&] {
         // The name is fine here; it's the element type 3 that is refused.
         return Dataset()->CreateSchematicElementClass(drawings.Get(), 3, elementClass.Put());
       },
       E_FAIL},
      {"class without name",
       [&] { return Dataset()->CreateSchematicElementClass(nullptr, 1, elementClass.Put()); },
       E_UNEXPECTED},
      {"class with empty name",
       [&] { return Dataset()->CreateSchematicElementClass(empty.Get(), 1, elementClass.Put()); },
       E_UNEXPECTED},
      {"class with long name",
       [&] { return Dataset()->CreateSchematicElementClass(tooLong.Get(), 1, elementClass.Put()); },
       SCH_E_NAME_TOO_LONG},
      {"template with empty name",
       [&] { return Dataset()->CreateSchematicDiagramClass(empty.Get(), diagramClass.Put()); },
       E_UNEXPECTED},
      {"template with long name",
       [&] { return Dataset()->CreateSchematicDiagramClass(tooLong.Get(), diagramClass.Put()); },
       SCH_E_NAME_TOO_LONG},
      {"dispatch without name",
       [&] {
         return As<ISchematicDatasetImpl>()->CreateSchematicUserDispatch(nullptr, dispatch.Put());
       },
       E_UNEXPECTED},
      {"data source without connection",
       [&] {
         // The name is valid, so only the missing connection can be the cause of the error.
         return Dataset()->CreateSchematicDataSource(drawings.Get(), nullptr, dataSource.Put());
       },
       E_UNEXPECTED},
      {"data source with empty name",
       [&] {
         return Dataset()->CreateSchematicDataSource(empty.Get(), connection, dataSource.Put());
       },
       E_UNEXPECTED},
      {"data source with long name",
       [&] {
         return Dataset()->CreateSchematicDataSource(tooLong.Get(), connection, dataSource.Put());
       },
       SCH_E_NAME_TOO_LONG},
      {"null out", [&] { return Dataset()->CreateSchematicDiagramClass(drawings.Get(), nullptr); },
       E_POINTER},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.create(), c.expected) << c.what;
  EXPECT_FALSE(elementClass || diagramClass || dataSource || dispatch);
  // No schema step ran, so a call with bad arguments doesn't use up the one load on first use.
  EXPECT_TRUE(steps_.calls.empty());
  // Starts as true, so false has to come from the getter.
  VARIANT_BOOL loaded = VARIANT_TRUE;
  As<ISchematicDatasetImpl>()->get_IsLoaded(&loaded);
  EXPECT_EQ(loaded, VARIANT_FALSE);
}

TEST_F(RegistriesTest, AFailedStartStateDropsTheNewChildButHandsItOut) {
  steps_.startState = E_ACCESSDENIED;
  BString name = Text(u"Overview");
  ComPtr<ISchematicDiagramClass> created;
  // The step's own code, E_ACCESSDENIED, is replaced by E_FAIL. The child has been taken out of
  // the registry again, but the caller still receives it and has to release it.
  EXPECT_EQ(Dataset()->CreateSchematicDiagramClass(name.Get(), created.Put()), E_FAIL);
  ASSERT_TRUE(created);  // the out's reference is the only one left
  EXPECT_EQ(ChildLog::Current().alive, 1);
  ComPtr<ISchematicDiagramClass> found;
  EXPECT_EQ(Templates()->GetSchematicDiagramClass(name.Get(), found.Put()), S_FALSE);
  created = nullptr;
  // Releasing the out pointer ends the child, so no hold was left behind in the registry.
  EXPECT_EQ(ChildLog::Current().alive, 0);
}

TEST_F(RegistriesTest, AKindWhoseClassIsNotBuiltCannotBeCreated) {
  // With no child made, the start state's code reaches the caller unchanged, in contrast to the
  // case above, where a made child turns it into E_FAIL.
  steps_.makeNothing = true;
  steps_.startState = E_NOTIMPL;
  BString name = Text(u"Overview");
  ComPtr<ISchematicDiagramClass> created;
  EXPECT_EQ(Dataset()->CreateSchematicDiagramClass(name.Get(), created.Put()), E_NOTIMPL);
  EXPECT_FALSE(created);
}

// ---------------------------------------------------------------------------
// Renames

TEST_F(RegistriesTest, ARenameMovesTheChildToItsNewKeyAndTellsTheTemplates) {
  auto* elementClass = Add<TestElementClass>(Registry::kElementClasses, u"Roads");
  auto* overview = Add<TestDiagramClass>(Registry::kDiagramClasses, u"Overview");
  // Makes the template a user of the class; the rename event checked below comes from it.
  elementClass->UsedBy(overview);
  BString newName = Text(u"Streets"), oldName = Text(u"Roads");
  // The rename starts at the child's own put_Name, and the lookups that follow show that the
  // registry's key changed with it.
  EXPECT_EQ(static_cast<ISchematicElementClass*>(elementClass)->put_Name(newName.Get()), S_OK);
  ComPtr<ISchematicElementClass> found;
  EXPECT_EQ(ElementClasses()->GetSchematicElementClass(oldName.Get(), found.Put()), S_FALSE);
  EXPECT_EQ(ElementClasses()->GetSchematicElementClass(newName.Get(), found.Put()), S_OK);
  EXPECT_EQ(Events().back(), "template Overview renames Roads to Streets");
  // Ends the link made by UsedBy while both children still exist.
  elementClass->ClearUsers();
}

TEST_F(RegistriesTest, ARenameToATakenNameChangesNothing) {
  auto* roads = Add<TestElementClass>(Registry::kElementClasses, u"Roads");
  Add<TestElementClass>(Registry::kElementClasses, u"Streets");
  auto* network = Add<TestDataSource>(Registry::kDataSources, u"Network");
  // Calls the dataset directly rather than put_Name, so the code checked is the one from the
  // registry.
  auto renameClass = [&](BSTR name) { return dataset_->RenameElementClass(roads, name); };
  auto renameSource = [&](BSTR name) { return dataset_->RenameDataSource(network, name); };
  struct Case {
    std::function<HRESULT(BSTR)> rename;
    const char16_t* name;  // null: no name
    HRESULT code;
  };
  const Case cases[] = {
      {renameClass, u"STREETS", SCH_E_ELEMENTCLASS_EXISTS},
      // A change of letter case only is a rename to the present key.
      {renameClass, u"ROADS", SCH_E_ELEMENTCLASS_EXISTS},
      {renameSource, u"Network", SCH_E_DATASOURCE_EXISTS},
      {renameSource, nullptr, E_FAIL},
  };
  for (const Case& c : cases) {
    BString name(c.name);
    EXPECT_EQ(c.rename(name.Get()), c.code) << (c.name ? com::Utf16ToUtf8(c.name) : "null");
  }
  BString roadsName = Text(u"Roads"), networkName = Text(u"Network");
  ComPtr<ISchematicElementClass> found;
  // After all the refused renames both children are still found under their first names, so a
  // failed rename doesn't take the old key out.
  EXPECT_EQ(ElementClasses()->GetSchematicElementClass(roadsName.Get(), found.Put()), S_OK);
  EXPECT_EQ(found.Get(), static_cast<ISchematicElementClass*>(roads));
  ComPtr<ISchematicDataSource> dataSource;
  EXPECT_EQ(DataSources()->GetSchematicDataSource(networkName.Get(), dataSource.Put()), S_OK);
}

TEST_F(RegistriesTest, ARenameToANameThatCannotBeStoredChangesNothing) {
  auto* roads = Add<TestElementClass>(Registry::kElementClasses, u"Roads");
  auto* overview = Add<TestDiagramClass>(Registry::kDiagramClasses, u"Overview");
  auto* network = Add<TestDataSource>(Registry::kDataSources, u"Network");
  using Rename = std::function<HRESULT(BSTR)>;
  // Three kinds times two bad names make six renames, each of which has to be refused with the
  // code of its name.
  const std::pair<const char*, Rename> kinds[] = {
      {"class", [&](BSTR name) { return dataset_->RenameElementClass(roads, name); }},
      {"template", [&](BSTR name) { return dataset_->RenameDiagramClass(overview, name); }},
      {"data source", [&](BSTR name) { return dataset_->RenameDataSource(network, name); }},
  };
  const std::pair<std::u16string, HRESULT> names[] = {
      {u"", E_FAIL},
      {std::u16string(256, u'x'), SCH_E_NAME_TOO_LONG},
  };
  for (const auto& [kind, rename] : kinds) {
    for (const auto& [name, code] : names) {
      BString text(name);
      EXPECT_EQ(rename(text.Get()), code) << kind << " " << name.size();
    }
  }
  // After the refusals each registry still has its single child under the old key. KeyOf turns the
  // name into the registry's own key form, since classes are keyed without regard to case.
  for (const auto& [registry, name] : {std::pair{Registry::kElementClasses, u"Roads"},
                                       std::pair{Registry::kDiagramClasses, u"Overview"},
                                       std::pair{Registry::kDataSources, u"Network"}}) {
    EXPECT_EQ(dataset_->Children(registry).size(), 1u);
    EXPECT_TRUE(dataset_->FindChild(registry, dataset_->KeyOf(registry, name)));
  }
  // The longest name that can be stored is taken.
  BString longest(std::u16string(255, u'x'));
  // 255 units is the last accepted length and 256 above the first refused one, so the pair pins
  // the limit from both sides.
  EXPECT_EQ(dataset_->RenameDataSource(network, longest.Get()), S_OK);
}

TEST_F(RegistriesTest, ARenameOfAnUnregisteredChildFails) {
  TestElementClass* stranger = nullptr;
  // NewChild makes a child without registering it. The hold owns it, and stranger is only a typed
  // pointer that is valid as long as the hold is.
  ChildHold hold = NewChild<TestElementClass>(*dataset_, u"Stranger", -2, &stranger);
  BString name = Text(u"Other");
  EXPECT_EQ(dataset_->RenameElementClass(stranger, name.Get()), E_FAIL);
  ComPtr<ISchematicElementClass> found;
  // The failed rename must not have entered the new name either.
  EXPECT_EQ(ElementClasses()->GetSchematicElementClass(name.Get(), found.Put()), S_FALSE);
}

// ---------------------------------------------------------------------------
// Removals

TEST_F(RegistriesTest, ARemovalLetsGoOfTheChildAndTellsTheTemplates) {
  auto* elementClass = Add<TestElementClass>(Registry::kElementClasses, u"Roads");
  auto* overview = Add<TestDiagramClass>(Registry::kDiagramClasses, u"Overview");
  elementClass->UsedBy(overview);
  // After this call elementClass points to an object that is gone and must not be used again; the
  // one child still alive is the template.
  EXPECT_EQ(dataset_->RemoveElementClass(elementClass), S_OK);
  EXPECT_EQ(Events().back(), "template Overview removes Roads");
  // The registry's hold was the last: the class is gone.
  EXPECT_EQ(ChildLog::Current().alive, 1);
  BString name = Text(u"Roads");
  ComPtr<ISchematicElementClass> found;
  EXPECT_EQ(ElementClasses()->GetSchematicElementClass(name.Get(), found.Put()), S_FALSE);
}

TEST_F(RegistriesTest, RemovingAChildThatIsNotRegisteredReportsItDeleted) {
  auto* registered = Add<TestDataSource>(Registry::kDataSources, u"Network");
  TestDataSource* stranger = nullptr;
  // A child of the same name that is not the registered one.
  ChildHold hold = NewChild<TestDataSource>(*dataset_, u"Network", -2, &stranger);
  // The name leads to a registered child, but a different one. The removal therefore has to
  // compare the object itself, or it would take out the wrong data source.
  EXPECT_EQ(dataset_->RemoveDataSource(stranger), SCH_E_OBJECT_DELETED);
  ASSERT_EQ(reporter_.Reports().size(), 1u);
  EXPECT_EQ(reporter_.Reports()[0].failing, ISchematicDataset::iid);
  BString name = Text(u"Network");
  ComPtr<ISchematicDataSource> found;
  EXPECT_EQ(DataSources()->GetSchematicDataSource(name.Get(), found.Put()), S_OK);
  EXPECT_EQ(found.Get(), static_cast<ISchematicDataSource*>(registered));
  // A null child gives plain E_FAIL, not the deleted code that a stranger gets.
  EXPECT_EQ(dataset_->RemoveDataSource(nullptr), E_FAIL);
}

TEST_F(RegistriesTest, AClassIsRemovedOnlyWhenItsNameHoldsThatVeryClass) {
  struct Case {
    const char16_t* name;
    Registry registry;
  };
  ASSERT_EQ(Attach(), S_OK);
  // With the load done beforehand, its resolve events can't fall between a later Events().clear()
  // and the check for an empty list.
  ASSERT_EQ(dataset_->EnsureLoaded(), S_OK);
  for (const Case& c :
       {Case{u"", Registry::kDiagramClasses}, Case{u"Roads", Registry::kDiagramClasses},
        Case{u"", Registry::kElementClasses}, Case{u"Roads", Registry::kElementClasses}}) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.name));
    const bool templates = c.registry == Registry::kDiagramClasses;
    // Added afresh in each round and removed at its end, so every round starts from empty
    // registries.
    auto* overview = Add<TestDiagramClass>(Registry::kDiagramClasses, u"Overview");
    TestChildBase* registered = nullptr;
    // Declared outside the branches, so that the unregistered class stays alive through the checks
    // that follow them.
    ChildHold strangerHold;
    HRESULT removed = S_OK;
    if (templates) {
      registered = Add<TestDiagramClass>(c.registry, c.name);
      TestDiagramClass* stranger = nullptr;
      strangerHold = NewChild<TestDiagramClass>(*dataset_, c.name, -2, &stranger);
      Events().clear();
      removed = dataset_->RemoveDiagramClass(stranger);
    } else {
      auto* elementClass = Add<TestElementClass>(c.registry, c.name);
      registered = elementClass;
      TestElementClass* stranger = nullptr;
      strangerHold = NewChild<TestElementClass>(*dataset_, c.name, -2, &stranger);
      // Gives the unregistered class a user. If the refused removal told the templates anyway,
      // overview would log an event, and the check for an empty list would fail.
      stranger->UsedBy(overview);
      Events().clear();
      removed = dataset_->RemoveElementClass(stranger);
    }
    // A class of the same name that is not the registered one changes nothing:
    // the templates are not told, and the registered one stays.
    EXPECT_EQ(removed, SCH_E_OBJECT_DELETED);
    ASSERT_FALSE(reporter_.Reports().empty());
    EXPECT_EQ(reporter_.Reports().back().failing, ISchematicDataset::iid);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(dataset_->FindChild(c.registry, dataset_->KeyOf(c.registry, c.name)),
              static_cast<ISchematicChildReference*>(registered));
    // Lets go of the unregistered class first, so that the count of living children at the end of
    // the round can reach zero.
    strangerHold.Reset();
    // The pointer was stored as the common base, so it's cast back to the type it was added with,
    // chosen by the same flag as above.
    EXPECT_EQ(templates ? dataset_->RemoveDiagramClass(static_cast<TestDiagramClass*>(registered))
                        : dataset_->RemoveElementClass(static_cast<TestElementClass*>(registered)),
              S_OK);
    EXPECT_EQ(dataset_->FindChild(c.registry, dataset_->KeyOf(c.registry, c.name)), nullptr);
    EXPECT_EQ(dataset_->RemoveDiagramClass(overview), S_OK);
    EXPECT_EQ(ChildLog::Current().alive, 0);
  }
}

TEST_F(RegistriesTest, TheRemovedDefaultDataSourceIsForgotten) {
  auto* current = Add<TestDataSource>(Registry::kDataSources, u"CURRENTDS");
  ComPtr<ISchematicDataSource> dataSource;
  // The data source named CURRENTDS is what the dataset hands out as its default.
  ASSERT_EQ(Dataset()->get_DefaultSchematicDataSource(dataSource.Put()), S_OK);
  EXPECT_EQ(dataSource.Get(), static_cast<ISchematicDataSource*>(current));
  // The test gives up its own reference before the removal, so it doesn't keep the data source
  // alive.
  dataSource = nullptr;
  EXPECT_EQ(dataset_->RemoveDataSource(current), S_OK);
  // Having no default isn't an error: the call succeeds with a null out pointer instead of handing
  // out the removed object.
  EXPECT_EQ(Dataset()->get_DefaultSchematicDataSource(dataSource.Put()), S_OK);
  EXPECT_FALSE(dataSource);
}

// ---------------------------------------------------------------------------
// Children and open diagrams

TEST_F(RegistriesTest, ListsTheChildClassesOfAParent) {
  auto* top = Add<TestDiagramClass>(Registry::kDiagramClasses, u"Top");
  auto* middle = Add<TestDiagramClass>(Registry::kDiagramClasses, u"Middle");
  auto* other = Add<TestDiagramClass>(Registry::kDiagramClasses, u"Other");
  middle->SetParent(top);
  (void)other;
  auto* impl = As<ISchematicDatasetImpl>().Get();
  ComPtr<IEnumSchematicDiagramClass> children;
  // A null parent asks for the classes that have none: Top and Other, but not Middle, whose parent
  // is Top.
  ASSERT_EQ(impl->GetChildDiagramClasses(nullptr, children.Put()), S_OK);
  auto topLevel = NamesOf(children.Get());
  // The enumeration follows the hash buckets, so the names are sorted before they're compared.
  std::sort(topLevel.begin(), topLevel.end());
  EXPECT_EQ(topLevel, (std::vector<std::string>{"Other", "Top"}));
  ASSERT_EQ(impl->GetChildDiagramClasses(top, children.Put()), S_OK);
  EXPECT_EQ(NamesOf(children.Get()), std::vector<std::string>{"Middle"});
  ComPtr<IEnumSchematicObjectClass> objectClasses;
  ASSERT_EQ(
      impl->GetChildObjectClasses(static_cast<ISchematicDiagramClass*>(top), objectClasses.Put()),
      S_OK);
  LONG count = 0;
  objectClasses->get_Count(&count);
  EXPECT_EQ(count, 1);
  auto* dataSource = Add<TestDataSource>(Registry::kDataSources, u"Source");
  // A data source can't be a parent of classes. Here null is refused too, although
  // GetChildDiagramClasses takes it as a request for the top level.
  EXPECT_EQ(impl->GetChildObjectClasses(static_cast<ISchematicDataSource*>(dataSource),
                                        objectClasses.Put()),
            E_FAIL);
  EXPECT_EQ(impl->GetChildObjectClasses(nullptr, objectClasses.Put()), E_FAIL);
}

// A stand-in for an open diagram.
class FakeDiagram final : public Unknown, public StubOf<FakeDiagram, IMireloDiagram> {
 protected:
  // Answers for the diagram interface itself and leaves every other request to the base class.
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloDiagram>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

TEST_F(RegistriesTest, ListsTheDiagramsOpenInEveryTemplate) {
  auto* first = Add<TestDiagramClass>(Registry::kDiagramClasses, u"First");
  auto* second = Add<TestDiagramClass>(Registry::kDiagramClasses, u"Second");
  ComPtr<IMireloDiagram> diagrams[3];
  for (auto& diagram : diagrams)
    diagram.Attach(static_cast<IMireloDiagram*>(new FakeDiagram()));
  // One diagram in the first template and two in the second: a list that stopped after one
  // template would be short of the expected three.
  first->Open(diagrams[0].Get());
  second->Open(diagrams[1].Get());
  second->Open(diagrams[2].Get());
  ComPtr<IEnumMireloDiagram> open;
  ASSERT_EQ(Dataset()->get_MireloDiagrams(open.Put()), S_OK);
  // Plain pointers are enough here, because the diagrams array holds a reference on each object
  // until the test ends.
  std::vector<IMireloDiagram*> listed;
  ComPtr<IMireloDiagram> next;
  while (open->Next(next.Put()) == S_OK)
    listed.push_back(next.Get());
  // Both lists are sorted by address, so the test requires the same set of diagrams and leaves
  // their order open.
  std::sort(listed.begin(), listed.end());
  std::vector<IMireloDiagram*> expected = {diagrams[0].Get(), diagrams[1].Get(), diagrams[2].Get()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace orvo::testing
