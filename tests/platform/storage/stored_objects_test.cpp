// The stored objects: data sources, templates, element classes and class
// entries, as the dataset's loaders and savers use them.
#include <gtest/gtest.h>

#include "host/geodatabase/uid.h"
#include "interfaces/error_codes.h"
#include "storage/ids.h"
#include "support/storage/storage_test_support.h"

namespace storage_test {
namespace {

// Each test gets a new dataset in a workspace held in memory, so names and IDs from one test
// cannot meet those of another. Changes are made through stored_ and the objects it gives; host_
// is used to reach the tables beneath them.
class StoredObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = CreateMemoryWorkspace();
    dataset_ = CreateDataset(SchematicWorkspaceOf(host_.Get()).Get(), u"Net");
    stored_ = StorageOf(dataset_.Get());
  }

  // Creates a row with a fixed class identifier and the single connection byte 1; the tests care
  // about the name. With an error as `expected` the refusal is the point of the call, and the
  // returned pointer is not used.
  ComPtr<IStoredDataSource> CreateDataSource(std::u16string_view name, HRESULT expected = S_OK) {
    ComPtr<IUID> clsid;
    EXPECT_EQ(host::geodatabase::MakeUid(CLSID_UID, &clsid), S_OK);
    BString text(name);
    ComPtr<IStoredDataSource> created;
    EXPECT_EQ(stored_->CreateDataSourceRow(text.Get(), clsid.Get(), Blob({1}).Get(), created.Put()),
              expected);
    return created;
  }

  template <class IEnum>
  LONG Count(IEnum* items) {
    // A get_Count that fails leaves -1, which cannot be taken for an empty list.
    LONG count = -1;
    items->get_Count(&count);
    return count;
  }

  FakeSchematicDatasetClass datasetClass_;
  ComPtr<IWorkspace> host_;
  ComPtr<ISchematicDataset> dataset_;
  ComPtr<ISchematicDBDataset> stored_;
};

// Follows two data sources whose names differ in case alone through creation, renaming, a new
// connection and deletion, reading the first back by its ID on the way.
TEST_F(StoredObjectsTest, DataSourceNamesAreUniqueExactlyAndRowsChangeInPlace) {
  ComPtr<IStoredDataSource> roads = CreateDataSource(u"Roads");
  // Names are compared with case, so ROADS may stand beside Roads, while a second Roads is
  // refused.
  ComPtr<IStoredDataSource> upper = CreateDataSource(u"ROADS");
  CreateDataSource(u"Roads", SCH_E_DATASOURCE_EXISTS);
  EXPECT_FALSE(LastErrorDescription().empty());
  BString taken(u"ROADS");
  // Renaming keeps to the same rule as creating: a name that another row has is refused with the
  // same code.
  EXPECT_EQ(roads->put_Name(taken.Get()), SCH_E_DATASOURCE_EXISTS);
  BString streets(u"Streets");
  ASSERT_EQ(roads->put_Name(streets.Get()), S_OK);

  ComPtr<IUID> clsid;
  ASSERT_EQ(host::geodatabase::MakeUid(CLSID_PropertySet, &clsid), S_OK);
  // Both values differ from those CreateDataSource wrote, so reading them back proves that the row
  // was changed.
  ASSERT_EQ(roads->PutConnection(clsid.Get(), Blob({4, 5}).Get()), S_OK);
  ComPtr<IStoredDataSourceContainer> container = As<IStoredDataSourceContainer>(stored_.Get());
  LONG id = 0;
  roads->get_ID(&id);
  ComPtr<IStoredDataSource> byId;
  ASSERT_EQ(container->GetStoredDataSource(id, byId.Put()), S_OK);
  // While an object is held, a lookup by its ID gives that same object and not a second one for
  // the row, so holders cannot get out of step.
  EXPECT_EQ(byId.Get(), roads.Get());
  ComPtr<IMemoryBlobStream> connection;
  ASSERT_EQ(byId->get_Connection(connection.Put()), S_OK);
  std::vector<BYTE> bytes;
  host::geodatabase::ReadAllBytes(connection.Get(), &bytes);
  // The connection is compared as bytes; the new two replace the single byte from creation.
  EXPECT_EQ(bytes, (std::vector<BYTE>{4, 5}));
  ComPtr<IUID> readClsid;
  ASSERT_EQ(byId->get_CLSID(readClsid.Put()), S_OK);
  GUID value{};
  host::geodatabase::GuidOfUid(readClsid.Get(), &value);
  EXPECT_EQ(value, CLSID_PropertySet);

  ASSERT_EQ(upper->Delete(), S_OK);
  BString name;
  // The object outlives its row while it is held, and answers with its own error code instead of
  // the old name.
  EXPECT_EQ(upper->get_Name(name.Put()), SCHSTG_E_DELETED);
  ComPtr<IEnumStoredDataSource> all;
  ASSERT_EQ(container->get_StoredDataSources(all.Put()), S_OK);
  // Two rows were made and one was deleted; the refused creation left none behind.
  EXPECT_EQ(Count(all.Get()), 1);
  ComPtr<IStoredDataSource> none;
  // An ID with no row answers S_FALSE and an empty pointer, not an error.
  EXPECT_EQ(container->GetStoredDataSource(id + 100, none.Put()), S_FALSE);
  EXPECT_FALSE(none);
}

// Looks `held` up by its ID, removes it, and looks again: a deleted object that
// someone still holds is no longer handed out, as for an ID never used.
template <class Container, class I, class Remove>
void ExpectLookupForgetsOnDelete(ISchematicDBDataset* stored, I* held,
                                 HRESULT (Container::*lookup)(LONG, I**), Remove remove) {
  // The lookup is passed as a pointer to member, so the same steps serve the three containers;
  // `remove` is passed in because the kinds are deleted through different interfaces.
  ASSERT_TRUE(held);
  LONG id = -2;
  held->get_ID(&id);
  ComPtr<Container> container = As<Container>(stored);
  ComPtr<I> found;
  ASSERT_EQ((container.Get()->*lookup)(id, found.Put()), S_OK);
  // Before the removal the lookup must give the held object itself, which shows that the ID is
  // right and that the later miss is due to the removal.
  EXPECT_EQ(found.Get(), held);
  // Dropping this reference leaves the caller's as the one under test, and lets the final check
  // see an empty pointer.
  found.Reset();
  ASSERT_EQ(remove(), S_OK);
  // The caller still holds the object here, so a lookup that answered from its live objects
  // without regard to the deletion would find it.
  EXPECT_EQ((container.Get()->*lookup)(id, found.Put()), S_FALSE);
  EXPECT_FALSE(found);
}

TEST_F(StoredObjectsTest, ADeletedObjectThatIsStillHeldIsNotFoundByItsId) {
  {
    SCOPED_TRACE("template");
    ComPtr<IStoredDiagramTable> roads = CreateTemplateTable(stored_.Get(), u"Roads");
    // Templates and element classes are deleted through IDataset, while a data source has a Delete
    // of its own.
    ExpectLookupForgetsOnDelete(stored_.Get(), roads.Get(),
                                &ISchematicDBDiagramClassContainer::GetStoredDiagramTable,
                                [&] { return As<IDataset>(roads.Get())->Delete(); });
  }
  {
    SCOPED_TRACE("element class");
    ComPtr<IStoredElementClass> pipes =
        CreateElementTable(stored_.Get(), u"Pipes", orvoSchematicLinkType);
    ExpectLookupForgetsOnDelete(stored_.Get(), pipes.Get(),
                                &ISchematicDBElementClassContainer::GetStoredElementClass,
                                [&] { return As<IDataset>(pipes.Get())->Delete(); });
  }
  {
    SCOPED_TRACE("data source");
    ComPtr<IStoredDataSource> source = CreateDataSource(u"Source");
    ExpectLookupForgetsOnDelete(stored_.Get(), source.Get(),
                                &IStoredDataSourceContainer::GetStoredDataSource,
                                [&] { return source->Delete(); });
  }
}

// Parents are set, read and cleared for templates and element classes, and then an object of
// another dataset is offered to both.
TEST_F(StoredObjectsTest, ParentsAreStoredObjectsOfTheSameDataset) {
  ComPtr<IStoredDiagramTable> base = CreateTemplateTable(stored_.Get(), u"Base");
  ComPtr<IStoredDiagramTable> child = CreateTemplateTable(stored_.Get(), u"Child");
  ASSERT_EQ(child->putref_Parent(base.Get()), S_OK);
  ComPtr<IStoredDiagramTable> parent;
  ASSERT_EQ(child->get_Parent(parent.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(parent.Get(), base.Get()));
  // Null is a valid argument here and takes the parent away. Reading it afterwards still gives
  // S_OK, with an empty pointer.
  ASSERT_EQ(child->putref_Parent(nullptr), S_OK);
  ASSERT_EQ(child->get_Parent(parent.Put()), S_OK);
  EXPECT_FALSE(parent);

  // The second dataset is in the same workspace, so the refusals below come from the dataset and
  // not from the workspace. Both datasets can have a class named Nodes.
  ComPtr<ISchematicDBDataset> other =
      StorageOf(CreateDataset(SchematicWorkspaceOf(host_.Get()).Get(), u"Other").Get());
  ComPtr<IStoredElementClass> foreign =
      CreateElementTable(other.Get(), u"Nodes", orvoSchematicNodeType);
  ComPtr<IStoredElementClass> nodes =
      CreateElementTable(stored_.Get(), u"Nodes", orvoSchematicNodeType);
  EXPECT_EQ(nodes->putref_Parent(foreign.Get()), E_INVALIDARG);
  // Pairing a template with an element class is bound to one dataset too, as a parent is.
  EXPECT_EQ(base->Associate(foreign.Get()), E_INVALIDARG);
  ComPtr<IStoredElementClass> sub =
      CreateElementTable(stored_.Get(), u"Sub", orvoSchematicNodeType);
  // A parent from the same dataset is accepted, so the refusal above was not about element classes
  // in general.
  ASSERT_EQ(sub->putref_Parent(nodes.Get()), S_OK);
  ComPtr<IStoredElementClass> readParent;
  ASSERT_EQ(sub->get_Parent(readParent.Put()), S_OK);
  EXPECT_EQ(readParent.Get(), nodes.Get());
}

TEST_F(StoredObjectsTest, ClassEntriesPairTemplatesWithElementClasses) {
  ComPtr<IStoredDiagramTable> roads = CreateTemplateTable(stored_.Get(), u"Roads");
  ComPtr<IStoredDiagramTable> rails = CreateTemplateTable(stored_.Get(), u"Rails");
  ComPtr<IStoredElementClass> nodes =
      CreateElementTable(stored_.Get(), u"Nodes", orvoSchematicNodeType);
  ComPtr<IStoredElementClass> links =
      CreateElementTable(stored_.Get(), u"Links", orvoSchematicLinkType);
  // Three pairs are made: roads with nodes, roads with links, and rails with nodes. The fourth
  // possible pair, rails with links, is left out for the empty case.
  ASSERT_EQ(roads->Associate(nodes.Get()), S_OK);
  ASSERT_EQ(roads->Associate(links.Get()), S_OK);
  ASSERT_EQ(rails->Associate(nodes.Get()), S_OK);
  ComPtr<ISchematicDBDiagramClassEntryContainer> entries =
      As<ISchematicDBDiagramClassEntryContainer>(stored_.Get());
  struct Case {
    IUnknown* table;
    IUnknown* elementClass;
    LONG count;
  };
  // Null leaves that side open. Roads is in two pairs and nodes is in two, all together there are
  // three, and rails with links gives none.
  const Case cases[] = {
      {nullptr, nullptr, 3},
      {roads.Get(), nullptr, 2},
      {nullptr, nodes.Get(), 2},
      {rails.Get(), links.Get(), 0},
  };
  for (const Case& c : cases) {
    ComPtr<IEnumStoredClassEntry> list;
    // A pair that does not exist is still S_OK with an empty list here, whereas
    // GetStoredClassEntryOf answers S_FALSE for it.
    ASSERT_EQ(entries->GetStoredClassEntries(c.table, c.elementClass, list.Put()), S_OK);
    EXPECT_EQ(Count(list.Get()), c.count);
  }
  ComPtr<IStoredClassEntry> entry;
  ASSERT_EQ(entries->GetStoredClassEntryOf(roads.Get(), links.Get(), entry.Put()), S_OK);
  ComPtr<IStoredDiagramTable> table;
  ComPtr<IStoredElementClass> elementClass;
  ASSERT_EQ(entry->get_StoredDiagramTable(table.Put()), S_OK);
  ASSERT_EQ(entry->get_StoredElementClass(elementClass.Put()), S_OK);
  // The entry gives back the very objects that the test holds, not new ones for the same rows.
  EXPECT_EQ(table.Get(), roads.Get());
  EXPECT_EQ(elementClass.Get(), links.Get());
  LONG entryId = 0;
  entry->get_ID(&entryId);
  ComPtr<IStoredClassEntry> byId;
  ASSERT_EQ(entries->GetStoredClassEntry(entryId, byId.Put()), S_OK);
  // Entries follow the same rule: the lookup by ID gives the entry already held.
  EXPECT_EQ(byId.Get(), entry.Get());

  ASSERT_EQ(roads->Dissociate(links.Get()), S_OK);
  // Taking apart a pair that is already gone changes nothing and answers S_FALSE.
  EXPECT_EQ(roads->Dissociate(links.Get()), S_FALSE);
  EXPECT_EQ(entries->GetStoredClassEntryOf(roads.Get(), links.Get(), entry.Put()), S_FALSE);
  // An entry whose element class was deleted gives no class.
  ASSERT_EQ(As<IDataset>(nodes.Get())->Delete(), S_OK);
  ComPtr<IEnumStoredClassEntry> all;
  ASSERT_EQ(entries->GetStoredClassEntries(nullptr, nullptr, all.Put()), S_OK);
  // Three entries were made, Dissociate took one, and deleting the nodes class took its pairs with
  // roads and rails, so none is left although both templates still exist.
  EXPECT_EQ(Count(all.Get()), 0);
}

// The stored class and its table are used as one object: fields, rows and identifiers are asked
// for through the table interfaces of the same pointer.
TEST_F(StoredObjectsTest, ElementClassStandsForItsElementTable) {
  ComPtr<IStoredElementClass> links = CreateElementTable(
      stored_.Get(), u"Links", orvoSchematicLinkType, {MakeField(u"OWNER", kFieldString, 30)});
  LONG type = 0;
  ASSERT_EQ(As<IStoredElementTable>(links.Get())->get_ElementType(&type), S_OK);
  EXPECT_EQ(type, orvoSchematicLinkType);

  ComPtr<ITable> table = As<ITable>(links.Get());
  ASSERT_TRUE(table);
  // ITable is reached by asking the class for the interface, so identity has to hold in both
  // directions; the next line goes back.
  EXPECT_TRUE(IsSameObject(table.Get(), links.Get()));
  EXPECT_EQ(As<IStoredElementClass>(table.Get()).Get(), links.Get());
  LONG index = -1;
  BString owner(u"owner");
  ASSERT_EQ(table->FindField(owner.Get(), &index), S_OK);
  // The field was made as OWNER and is sought as owner, so the search ignores case. It is the
  // first attribute field and comes right after the layout's columns.
  EXPECT_EQ(index, orvo::kLinkElementLayout.columnCount);
  LONG rows = -1;
  ASSERT_EQ(table->RowCount(nullptr, &rows), S_OK);
  EXPECT_EQ(rows, 0);
  LONG objectClassId = 0;
  ASSERT_EQ(As<IObjectClass>(links.Get())->get_ObjectClassID(&objectClassId), S_OK);
  // The ID is positive, so it cannot be mistaken for the starting 0.
  EXPECT_GT(objectClassId, 0);

  // A field added through the stored class is seen once the extension refreshed.
  ASSERT_EQ(table->AddField(MakeField(u"COLOR", kFieldInteger).Get()), S_OK);
  ComPtr<IUnknown> extension;
  ASSERT_EQ(table->get_Extension(extension.Put()), S_OK);
  // The refresh has to come after AddField and before the search for COLOR, since the feature
  // class is asked for the new field next.
  ASSERT_EQ(As<IStoredElementTableExtension>(extension.Get())->RefreshTableDescription(), S_OK);
  ComPtr<IFeatureClass> featureClass;
  ASSERT_EQ(links->get_FeatureClass(featureClass.Put()), S_OK);
  BString color(u"COLOR");
  ASSERT_EQ(featureClass->FindField(color.Get(), &index), S_OK);
  EXPECT_GT(index, 0);
  ComPtr<ITable> associations;
  ASSERT_EQ(links->get_AssociationTable(associations.Put()), S_OK);
  BString name;
  As<IDataset>(associations.Get())->get_Name(name.Put());
  // The association table is named after its class, with SCH1A_ in place of SCH1E_.
  EXPECT_EQ(name.View(), u"SCH1A_Links");
  ComPtr<ISchematicDBDataset> owning;
  ASSERT_EQ(links->get_StoredDataset(owning.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(owning.Get(), stored_.Get()));
}

TEST_F(StoredObjectsTest, CorruptStoredValuesAndMissingTablesFailWithAMessage) {
  ComPtr<IStoredDiagramTable> roads = CreateTemplateTable(stored_.Get(), u"Roads");
  // Opening the table through the host lets the test change a row beneath the stored object, which
  // has no call for writing a bad value.
  ComPtr<ITable> rows = OpenHostTable(host_.Get(), u"SCH1_DIACLASS");
  LONG id = 0;
  roads->get_ID(&id);
  ComPtr<IRow> row;
  // A template's ID is also the ID of its row in SCH1_DIACLASS, so it finds the row directly.
  ASSERT_EQ(rows->GetRow(id, row.Put()), S_OK);
  // A single byte x is not a form that the readers of this column accept.
  ASSERT_EQ(row->put_Value(orvo::diagram_class_row::kBlobs, Variant(Blob({'x'}).Get()).Get()),
            S_OK);
  ASSERT_EQ(row->Store(), S_OK);
  ComPtr<ISpatialReference> reference;
  EXPECT_EQ(As<IGeoDataset>(roads.Get())->get_SpatialReference(reference.Put()), SCHSTG_E_CORRUPT);
  // The message must name the column, so that whoever reads it can find the bad value.
  EXPECT_NE(LastErrorDescription().find(u"BLOBS"), std::u16string::npos);
  // The setter fails with the same code instead of writing over a value that could not be read.
  EXPECT_EQ(roads->put_AlwaysLoadDiagrams(VARIANT_TRUE), SCHSTG_E_CORRUPT);

  ComPtr<IDataset> sources = As<IDataset>(OpenHostTable(host_.Get(), u"SCH1_DATASRC").Get());
  // The table is taken away while the dataset is open, so the next call meets its absence at the
  // time of reading.
  ASSERT_EQ(sources->Delete(), S_OK);
  ComPtr<IEnumStoredDataSource> all;
  // A missing table is an error and must not look like a dataset without data sources, which would
  // give an empty list.
  EXPECT_EQ(As<IStoredDataSourceContainer>(stored_.Get())->get_StoredDataSources(all.Put()),
            GDB_E_TABLE_NOT_FOUND);
  EXPECT_NE(LastErrorDescription().find(u"SCH1_DATASRC"), std::u16string::npos);
  ComPtr<ITable> opened;
  BString missing(u"SCH1D_Nowhere");
  // Opening a table by a name that never existed gives the same code as one that was deleted.
  EXPECT_EQ(As<IStoredDataset>(stored_.Get())->OpenTable(missing.Get(), opened.Put()),
            GDB_E_TABLE_NOT_FOUND);
  EXPECT_FALSE(LastErrorDescription().empty());
}

TEST_F(StoredObjectsTest, OperationsOfPartsNotBuiltHereAnswerNotImplemented) {
  ComPtr<IStoredDiagramTable> roads = CreateTemplateTable(stored_.Get(), u"Roads");
  // The arguments are null in these calls, and the answer is still E_NOTIMPL and not a complaint
  // about them.
  EXPECT_EQ(roads->StoredDiagramOperation2(nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(stored_->PassThrough(nullptr), E_NOTIMPL);
  EXPECT_EQ(As<ISchematicFolderContainer>(stored_.Get())->Operation1(nullptr), E_NOTIMPL);
  EXPECT_EQ(As<IValidation>(roads.Get())->Reserved1(), E_NOTIMPL);
  // A template has no shape; its spatial reference is the one kept in its row.
  ComPtr<ISpatialReference> reference;
  // An absent reference is a valid state: S_OK with an empty pointer, unlike the damaged value in
  // the test above, which fails.
  EXPECT_EQ(As<IGeoDataset>(roads.Get())->get_SpatialReference(reference.Put()), S_OK);
  EXPECT_FALSE(reference);
}

}  // namespace
}  // namespace storage_test
