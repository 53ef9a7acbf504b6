// The row readers read back exactly what the storage objects write, through a
// database file opened again.
#include <gtest/gtest.h>

#include "components/ids.h"
#include "helpers/row_readers.h"
#include "host/geodatabase/uid.h"
#include "storage/ids.h"
#include "support/storage/storage_test_support.h"

namespace storage_test {
namespace {

// The storage objects take class identifiers as objects, so the tests wrap their GUIDs here.
ComPtr<IUID> Uid(const GUID& value) {
  ComPtr<IUID> uid;
  EXPECT_EQ(host::geodatabase::MakeUid(value, &uid), S_OK);
  return uid;
}

// Makes a set with a single entry. Tests give their sets different entries, so a reader that
// returns the set of another key fails the comparison.
ComPtr<IPropertySet> Properties(std::u16string_view key, std::u16string_view value) {
  ComPtr<IPropertySet> set;
  EXPECT_EQ(CoCreateInstance(CLSID_PropertySet, nullptr, CLSCTX_INPROC_SERVER, IPropertySet::iid,
                             set.PutVoid()),
            S_OK);
  BString name(key);
  set->SetProperty(name.Get(), Variant(value).Get());
  return set;
}

// Compares by content, as an object read from the file is never the one that was written. The flag
// starts false, and an object without IClone or a failed comparison counts as unequal.
bool Equal(IUnknown* a, IUnknown* b) {
  ComPtr<IClone> first = As<IClone>(a);
  ComPtr<IClone> second = As<IClone>(b);
  VARIANT_BOOL equal = VARIANT_FALSE;
  return first && second && SUCCEEDED(first->IsEqual(second.Get(), &equal)) && equal;
}

// Checks for null first, so an identifier that was not read gives false instead of a crash. A
// failed conversion gives false as well.
bool SameUid(IUID* a, const GUID& expected) {
  GUID value{};
  return a && SUCCEEDED(host::geodatabase::GuidOfUid(a, &value)) && value == expected;
}

// The first row of a table of the dataset, as the dataset's loaders search it.
ComPtr<IRow> FirstRow(ISchematicDBDataset* stored, std::u16string_view nameTemplate) {
  ComPtr<IStoredDataset> dataset = As<IStoredDataset>(stored);
  BString text(nameTemplate);
  BString name;
  // The template is a pattern for the table's name; the dataset turns it into the actual name,
  // which OpenTable needs.
  EXPECT_EQ(dataset->FormatTableName(text.Get(), name.Put()), S_OK);
  ComPtr<ITable> table;
  EXPECT_EQ(dataset->OpenTable(name.Get(), table.Put()), S_OK);
  ComPtr<ICursor> cursor;
  ComPtr<IRow> row;
  // Searches without a filter and takes the first row that comes. If the table cannot be opened or
  // searched, the result stays null, which is why callers assert the row before they use it.
  if (table && SUCCEEDED(table->Search(nullptr, VARIANT_TRUE, cursor.Put()))) {
    EXPECT_EQ(cursor->NextRow(row.Put()), S_OK);
  }
  return row;
}

// Each test gets its own directory with a new database file holding one dataset, "Net". Tests
// write through stored_, and those that check the file release their own objects and go on with
// the dataset that Reopened returns.
class RowReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = directory_.File("readers.db");
    storage_ = SchematicWorkspaceOf(CreateFileWorkspace(path_).Get());
    stored_ = StorageOf(CreateDataset(storage_.Get(), u"Net").Get());
  }

  // The dataset opened again from a new workspace on the same file.
  ComPtr<ISchematicDBDataset> Reopened() {
    // Both references are dropped before the file is opened again, so that the values come from
    // the file and not from objects still in memory. After this stored_ stays null, while storage_
    // holds the new workspace.
    stored_.Reset();
    storage_.Reset();
    storage_ = SchematicWorkspaceOf(OpenFileWorkspace(path_).Get());
    ComPtr<ISchematicDataset> dataset;
    BString name(u"Net");
    EXPECT_EQ(storage_->OpenSchematicDataset(name.Get(), dataset.Put()), S_OK);
    return StorageOf(dataset.Get());
  }

  FakeSchematicDatasetClass datasetClass_;
  // Members are destroyed in reverse order, so stored_ and storage_ let go of the database before
  // the directory that holds its file is destroyed.
  TempDirectory directory_;
  std::u16string path_;
  ComPtr<ISchematicWorkspace> storage_;
  ComPtr<ISchematicDBDataset> stored_;
};

TEST_F(RowReadersTest, DataSourceRowReadsBackAsWritten) {
  // The quotes would break an SQL statement the name was pasted into, and the %s would be replaced
  // if the name served as a format. It has to come back unchanged.
  BString name(u"Roads of 'east' %s");
  ComPtr<IStoredDataSource> created;
  ASSERT_EQ(stored_->CreateDataSourceRow(name.Get(), Uid(CLSID_DataSourceProvider).Get(),
                                         Blob({7, 8, 9}).Get(), created.Put()),
            S_OK);
  // The id is noted while the object still exists, because the object is released before the file
  // is opened again.
  LONG expectedId = 0;
  created->get_ID(&expectedId);
  created.Reset();

  ComPtr<IRow> row = FirstRow(Reopened().Get(), orvo::kDataSourceTableTemplate);
  ASSERT_TRUE(row);
  // Preset to a value the test does not expect, so a reader that returns S_OK without writing the
  // id is noticed.
  LONG id = -2;
  BString readName;
  BString label;
  ComPtr<IUID> clsid;
  ComPtr<IMemoryBlobStream> connection;
  ASSERT_EQ(GetDataSourceID(row.Get(), &id), S_OK);
  ASSERT_EQ(GetDataSourceName(row.Get(), readName.Put()), S_OK);
  ASSERT_EQ(GetDataSourceLabel(row.Get(), label.Put()), S_OK);
  ASSERT_EQ(GetDataSourceCLSID(row.Get(), clsid.Put()), S_OK);
  ASSERT_EQ(GetDataSourceBlobConnection(row.Get(), connection.Put()), S_OK);
  EXPECT_EQ(id, expectedId);
  EXPECT_EQ(readName.View(), name.View());
  // No label was given when the row was created. The reader still succeeds and returns a null
  // string.
  EXPECT_TRUE(label.IsNull());
  EXPECT_TRUE(SameUid(clsid.Get(), CLSID_DataSourceProvider));
  std::vector<BYTE> bytes;
  ASSERT_EQ(host::geodatabase::ReadAllBytes(connection.Get(), &bytes), S_OK);
  EXPECT_EQ(bytes, (std::vector<BYTE>{7, 8, 9}));
}

TEST_F(RowReadersTest, TemplateRowAndItsBlobReadBackAsWritten) {
  // A second template is needed as the parent. The table then holds two rows, so the test later
  // fetches its row by id instead of taking the first one.
  ComPtr<IStoredDiagramTable> parent = CreateTemplateTable(stored_.Get(), u"Base");
  ComPtr<IStoredDiagramTable> table = CreateTemplateTable(stored_.Get(), u"Roads");
  // The two identifiers differ, so a reader that mixes up the builder and algorithm columns is
  // caught.
  const GUID builder = "{8ED485A9-8E59-4F29-AE6C-8F4116B4534A}"_guid;
  const GUID algorithm = "{1D103FE8-DE17-4A6F-AAAD-7E31C324F9B6}"_guid;
  ComPtr<IPropertySet> query = Properties(u"SQL", u"SELECT * FROM pipes WHERE id = ?");
  ComPtr<IPropertySet> builderProperties = Properties(u"mode", u"fast");
  ComPtr<IPropertySet> algorithmProperties = Properties(u"spacing", u"10");
  ComPtr<IPropertySet> attributes = Properties(u"AttributesList", u"none");
  ComPtr<IPropertySet> parameters = Properties(u"1", u"{A}");
  // A property set serves as the layer template here, which lets Equal compare it after reading
  // like the other sets.
  ComPtr<IPropertySet> layer = Properties(u"layer", u"template");
  ComPtr<ISpatialReference> reference;
  ASSERT_EQ(CoCreateInstance(CLSID_UnknownCoordinateSystem, nullptr, CLSCTX_INPROC_SERVER,
                             ISpatialReference::iid, reference.PutVoid()),
            S_OK);
  BString newName(u"Main roads");
  BString nodeClass(u"Stations");
  // Renaming separates the two stored names: the name becomes "Main roads", while the creation
  // name has to stay "Roads".
  ASSERT_EQ(As<IDataset>(table.Get())->Rename(newName.Get()), S_OK);
  ASSERT_EQ(table->putref_Parent(parent.Get()), S_OK);
  // The first argument is the data source id. The test creates no data source with id 7, so the
  // number has to be stored and read back just as given.
  ASSERT_EQ(table->PutQuery(7, query.Get()), S_OK);
  ASSERT_EQ(table->PutBuilder(Uid(builder).Get(), builderProperties.Get()), S_OK);
  ASSERT_EQ(table->PutAlgorithm(Uid(algorithm).Get(), algorithmProperties.Get()), S_OK);
  ASSERT_EQ(table->putref_AttributesPropertySet(attributes.Get()), S_OK);
  ASSERT_EQ(
      As<IStoredAlgorithmParameters>(table.Get())->putref_AlgorithmParameters(parameters.Get()),
      S_OK);
  ASSERT_EQ(table->putref_LayerTemplate(layer.Get()), S_OK);
  ASSERT_EQ(table->put_AlwaysLoadDiagrams(VARIANT_TRUE), S_OK);
  ASSERT_EQ(table->put_DefaultNodeClassName(nodeClass.Get()), S_OK);
  ASSERT_EQ(As<IGeoDatasetSchemaEdit>(table.Get())->AlterSpatialReference(reference.Get()), S_OK);
  // Both ids are read before the objects are released; they later serve to find the row and to
  // check its parent.
  LONG parentId = 0;
  LONG tableId = 0;
  parent->get_ID(&parentId);
  table->get_ID(&tableId);
  parent.Reset();
  table.Reset();

  ComPtr<ISchematicDBDataset> reopened = Reopened();
  ComPtr<IStoredDataset> dataset = As<IStoredDataset>(reopened.Get());
  BString tableName;
  BString nameTemplate(orvo::kDiagramClassTableTemplate);
  dataset->FormatTableName(nameTemplate.Get(), tableName.Put());
  ComPtr<ITable> rows;
  ASSERT_EQ(dataset->OpenTable(tableName.Get(), rows.Put()), S_OK);
  ComPtr<IRow> row;
  // The template's id is also the id of its row, so it can be passed straight to GetRow.
  ASSERT_EQ(rows->GetRow(tableId, row.Put()), S_OK);

  BString name;
  BString creationName;
  LONG id = -2;
  LONG readParent = -2;
  LONG dataSource = -2;
  ComPtr<IUID> builderClsid;
  ComPtr<IUID> algorithmClsid;
  ComPtr<IPropertySet> blobs;
  ASSERT_EQ(GetDiagramClassName(row.Get(), name.Put()), S_OK);
  ASSERT_EQ(GetDiagramClassCreationName(row.Get(), creationName.Put()), S_OK);
  ASSERT_EQ(GetDiagramClassID(row.Get(), &id), S_OK);
  ASSERT_EQ(GetDiagramClassParentID(row.Get(), &readParent), S_OK);
  ASSERT_EQ(GetDiagramClassDataSourceID(row.Get(), &dataSource), S_OK);
  ASSERT_EQ(GetDiagramClassBuilderCLSID(row.Get(), builderClsid.Put()), S_OK);
  ASSERT_EQ(GetDiagramClassAlgorithmCLSID(row.Get(), algorithmClsid.Put()), S_OK);
  // One column holds a property set with many of the template's settings. The readers below take
  // their values from this set and not from the row.
  ASSERT_EQ(GetDiagramClassBlobPropertySet(row.Get(), blobs.Put()), S_OK);
  EXPECT_EQ(name.View(), u"Main roads");
  EXPECT_EQ(creationName.View(), u"Roads");
  EXPECT_EQ(id, tableId);
  EXPECT_EQ(readParent, parentId);
  EXPECT_EQ(dataSource, 7);
  EXPECT_TRUE(SameUid(builderClsid.Get(), builder));
  EXPECT_TRUE(SameUid(algorithmClsid.Get(), algorithm));

  // These five readers share a signature, so a table pairs each with the set it has to return.
  // Readers with other result types are called one by one further down.
  struct Case {
    HRESULT (*read)(IPropertySet*, IPropertySet**);
    IPropertySet* expected;
  };
  const Case cases[] = {
      {GetDiagramClassQueryPropertySet, query.Get()},
      {GetDiagramClassBuilderPropertySet, builderProperties.Get()},
      {GetDiagramClassAttributesPropertySet, attributes.Get()},
      {GetDiagramClassAlgorithmPropertySet, algorithmProperties.Get()},
      {GetDiagramClassAlgorithmParametersPropertySet, parameters.Get()},
  };
  for (const Case& c : cases) {
    ComPtr<IPropertySet> read;
    ASSERT_EQ(c.read(blobs.Get(), read.Put()), S_OK);
    EXPECT_TRUE(Equal(read.Get(), c.expected));
  }
  ComPtr<IUnknown> readLayer;
  // Starts as false, the opposite of what was stored, so the true value has to come from the
  // reader.
  VARIANT_BOOL alwaysLoad = VARIANT_FALSE;
  BString defaultNodeClass;
  ComPtr<ISpatialReference> readReference;
  ASSERT_EQ(GetDiagramClassLayerTemplate(blobs.Get(), readLayer.Put()), S_OK);
  ASSERT_EQ(GetDiagramClassAlwaysLoadDiagrams(blobs.Get(), &alwaysLoad), S_OK);
  ASSERT_EQ(GetDiagramClassDefaultNodeClassName(blobs.Get(), defaultNodeClass.Put()), S_OK);
  ASSERT_EQ(GetDiagramClassSpatialReference(blobs.Get(), readReference.Put()), S_OK);
  EXPECT_TRUE(Equal(readLayer.Get(), layer.Get()));
  EXPECT_EQ(alwaysLoad, VARIANT_TRUE);
  EXPECT_EQ(defaultNodeClass.View(), u"Stations");
  EXPECT_TRUE(Equal(readReference.Get(), reference.Get()));
  // The keys are those of the stored layout, spelling included.
  Variant parametersValue;
  BString key(u"ALGORITHMS_PARAMATERS");
  // Asks for the key directly, without a reader. If writer and reader changed the spelling
  // together, the round trip above would still pass, but this line would fail.
  EXPECT_EQ(blobs->GetProperty(key.Get(), parametersValue.Put()), S_OK);
}

TEST_F(RowReadersTest, NewRowsGiveTheDefaultsCallersPreset) {
  CreateTemplateTable(stored_.Get(), u"Roads");
  ComPtr<IRow> row = FirstRow(stored_.Get(), orvo::kDiagramClassTableTemplate);
  ASSERT_TRUE(row);
  // Stands for a caller's default. The template has no data source, so the reader returns S_OK and
  // leaves the -2 as it is.
  LONG dataSource = -2;
  ComPtr<IUID> builder;
  ComPtr<IPropertySet> blobs;
  ASSERT_EQ(GetDiagramClassDataSourceID(row.Get(), &dataSource), S_OK);
  ASSERT_EQ(GetDiagramClassBuilderCLSID(row.Get(), builder.Put()), S_OK);
  ASSERT_EQ(GetDiagramClassBlobPropertySet(row.Get(), blobs.Put()), S_OK);
  EXPECT_EQ(dataSource, -2);
  EXPECT_FALSE(builder);
  ComPtr<IPropertySet> query;
  ComPtr<ISpatialReference> reference;
  // Preset to true on purpose. Unlike the data source id, this value is overwritten: with nothing
  // stored, the reader sets it to false.
  VARIANT_BOOL alwaysLoad = VARIANT_TRUE;
  BString nodeClass;
  EXPECT_EQ(GetDiagramClassQueryPropertySet(blobs.Get(), query.Put()), S_OK);
  EXPECT_EQ(GetDiagramClassSpatialReference(blobs.Get(), reference.Put()), S_OK);
  EXPECT_EQ(GetDiagramClassAlwaysLoadDiagrams(blobs.Get(), &alwaysLoad), S_OK);
  EXPECT_EQ(GetDiagramClassDefaultNodeClassName(blobs.Get(), nodeClass.Put()), S_OK);
  EXPECT_FALSE(query);
  EXPECT_FALSE(reference);
  EXPECT_EQ(alwaysLoad, VARIANT_FALSE);
  EXPECT_TRUE(nodeClass.IsNull());
}

TEST_F(RowReadersTest, ElementClassRowAndItsBlobReadBackAsWritten) {
  ComPtr<IStoredElementClass> parent =
      CreateElementTable(stored_.Get(), u"Lines", orvoSchematicLinkType);
  ComPtr<IStoredElementClass> pipes =
      CreateElementTable(stored_.Get(), u"Pipes", orvoSchematicLinkType);
  ComPtr<IPropertySet> query = Properties(u"SQL", u"SELECT * FROM pipes");
  ComPtr<IPropertySet> builder = Properties(u"x", u"y");
  ComPtr<IPropertySet> attributes = Properties(u"AttributesList", u"a");
  BString disconnected(u"OldPipes");
  ASSERT_EQ(pipes->putref_Parent(parent.Get()), S_OK);
  // The 3 is the data source id of the class's own query. It is a separate value from the
  // associated source set below, and each is read back from its own column.
  ASSERT_EQ(pipes->PutQuery(3, query.Get()), S_OK);
  ASSERT_EQ(pipes->putref_BuilderProperties(builder.Get()), S_OK);
  ASSERT_EQ(pipes->putref_AttributesPropertySet(attributes.Get()), S_OK);
  ASSERT_EQ(pipes->put_DisconnectedAssociatedClassName(disconnected.Get()), S_OK);
  // The data source comes first and the object class second. The different numbers 2 and 9 would
  // show the two being swapped.
  ASSERT_EQ(pipes->SetAssociatedObjectClass(2, 9), S_OK);
  LONG parentId = 0;
  parent->get_ID(&parentId);
  LONG pipesId = 0;
  pipes->get_ID(&pipesId);
  parent.Reset();
  pipes.Reset();

  ComPtr<ISchematicDBDataset> reopened = Reopened();
  ComPtr<IStoredElementClass> stored;
  // The stored class is read in two ways: first through the storage object that the dataset loads,
  // then through the row readers on the same row. Both have to give the pair 2 and 9.
  ASSERT_EQ(As<ISchematicDBElementClassContainer>(reopened.Get())
                ->GetStoredElementClass(pipesId, stored.Put()),
            S_OK);
  LONG associatedSource = 0;
  LONG associatedClass = 0;
  ASSERT_EQ(stored->GetAssociatedObjectClass(&associatedSource, &associatedClass), S_OK);
  EXPECT_EQ(associatedSource, 2);
  EXPECT_EQ(associatedClass, 9);

  ComPtr<IStoredDataset> dataset = As<IStoredDataset>(reopened.Get());
  BString tableName;
  BString nameTemplate(orvo::kElementClassTableTemplate);
  dataset->FormatTableName(nameTemplate.Get(), tableName.Put());
  ComPtr<ITable> rows;
  ASSERT_EQ(dataset->OpenTable(tableName.Get(), rows.Put()), S_OK);
  ComPtr<IRow> row;
  // The test made two element classes, so the row is fetched by the id noted before reopening.
  ASSERT_EQ(rows->GetRow(pipesId, row.Put()), S_OK);
  BString name;
  BString creationName;
  LONG id = -2, type = -2, parentRead = -2, dataSource = -2, objectClass = -2, source = -2;
  ComPtr<IUID> relation;
  ComPtr<IPropertySet> blobs;
  ASSERT_EQ(GetElementClassName(row.Get(), name.Put()), S_OK);
  ASSERT_EQ(GetElementClassCreationName(row.Get(), creationName.Put()), S_OK);
  ASSERT_EQ(GetElementClassID(row.Get(), &id), S_OK);
  ASSERT_EQ(GetElementClassType(row.Get(), &type), S_OK);
  ASSERT_EQ(GetElementClassParentID(row.Get(), &parentRead), S_OK);
  ASSERT_EQ(GetElementClassDataSourceID(row.Get(), &dataSource), S_OK);
  ASSERT_EQ(GetElementClassAssociatedObjectClassID(row.Get(), &objectClass), S_OK);
  ASSERT_EQ(GetElementClassAssociatedDataSourceID(row.Get(), &source), S_OK);
  ASSERT_EQ(GetElementClassRelationManagerCLSID(row.Get(), relation.Put()), S_OK);
  ASSERT_EQ(GetElementClassBlobPropertySet(row.Get(), blobs.Put()), S_OK);
  EXPECT_EQ(name.View(), u"Pipes");
  // This class was not renamed, so its name and its creation name are the same.
  EXPECT_EQ(creationName.View(), u"Pipes");
  EXPECT_EQ(id, pipesId);
  EXPECT_EQ(type, orvoSchematicLinkType);
  EXPECT_EQ(parentRead, parentId);
  EXPECT_EQ(dataSource, 3);
  EXPECT_EQ(objectClass, 9);
  EXPECT_EQ(source, 2);
  // No relation manager was set. The reader succeeds all the same and leaves the pointer null.
  EXPECT_FALSE(relation);

  ComPtr<IPropertySet> readQuery;
  ComPtr<IPropertySet> readBuilder;
  ComPtr<IPropertySet> readAttributes;
  BString readDisconnected;
  ASSERT_EQ(GetElementClassQueryPropertySet(blobs.Get(), readQuery.Put()), S_OK);
  ASSERT_EQ(GetElementClassBuilderPropertySet(blobs.Get(), readBuilder.Put()), S_OK);
  ASSERT_EQ(GetElementClassAttributesPropertySet(blobs.Get(), readAttributes.Put()), S_OK);
  ASSERT_EQ(GetElementClassDisconnectedAssociatedClassName(blobs.Get(), readDisconnected.Put()),
            S_OK);
  EXPECT_TRUE(Equal(readQuery.Get(), query.Get()));
  EXPECT_TRUE(Equal(readBuilder.Get(), builder.Get()));
  EXPECT_TRUE(Equal(readAttributes.Get(), attributes.Get()));
  EXPECT_EQ(readDisconnected.View(), u"OldPipes");
}

TEST_F(RowReadersTest, BuilderRuleRowsReadBackInTheirOrder) {
  ComPtr<IStoredDiagramTable> table = CreateTemplateTable(stored_.Get(), u"Roads");
  const GUID kinds[] = {"{11111111-2222-3333-4444-555555555555}"_guid,
                        "{66666666-7777-8888-9999-AAAAAAAAAAAA}"_guid};
  // Rule 0 is inactive with order number 10, rule 1 is active with 9. The order numbers fall while
  // the rows are created, so creation order and order number cannot be confused.
  for (int i = 0; i < 2; ++i) {
    ComPtr<IStoredBuilderRule> rule;
    ASSERT_EQ(As<IStoredBuilderRuleCreation>(table.Get())->CreateStoredBuilderRule(rule.Put()),
              S_OK);
    ASSERT_EQ(rule->PutRule(Uid(kinds[i]).Get(), Properties(u"n", i ? u"1" : u"0").Get()), S_OK);
    ASSERT_EQ(rule->put_Active(i ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    ASSERT_EQ(As<IStoredBuilderRuleOrder>(rule.Get())->put_OrderNumber(10 - i), S_OK);
  }
  ComPtr<ITable> rules = OpenHostTable(As<IWorkspace>(storage_.Get()).Get(), u"SCH1R_Roads");
  ComPtr<ICursor> cursor;
  // The rows are read straight from the table and come in the order of creation, giving 10 and
  // then 9; nothing sorts them by order number.
  ASSERT_EQ(rules->Search(nullptr, VARIANT_FALSE, cursor.Put()), S_OK);
  for (int i = 0; i < 2; ++i) {
    ComPtr<IRow> row;
    ASSERT_EQ(cursor->NextRow(row.Put()), S_OK);
    LONG order = -2;
    // Preset to the opposite of the expected state: true for rule 0, which is inactive, and false
    // for rule 1, which is active. A reader that writes nothing fails either way.
    bool active = !i;
    ComPtr<IUID> kind;
    ComPtr<IPropertySet> properties;
    ASSERT_EQ(GetBuilderRuleOrderNumber(row.Get(), &order), S_OK);
    ASSERT_EQ(GetBuilderRuleActiveState(row.Get(), &active), S_OK);
    ASSERT_EQ(GetBuilderRuleCLSID(row.Get(), kind.Put()), S_OK);
    ASSERT_EQ(GetBuilderRulePropertySet(row.Get(), properties.Put()), S_OK);
    EXPECT_EQ(order, 10 - i);
    EXPECT_EQ(active, i == 1);
    EXPECT_TRUE(SameUid(kind.Get(), kinds[i]));
    EXPECT_TRUE(Equal(properties.Get(), Properties(u"n", i ? u"1" : u"0").Get()));
  }
  ComPtr<IEnumStoredBuilderRule> stored;
  ASSERT_EQ(As<IStoredBuilderRuleContainer>(table.Get())->get_StoredBuilderRules(stored.Put()),
            S_OK);
  ComPtr<IStoredBuilderRule> first;
  ASSERT_EQ(stored->Next(first.Put()), S_OK);
  ASSERT_EQ(first->Delete(), S_OK);
  // The object outlives its row, because the test still holds a pointer to it. Writing through it
  // has to report the deletion.
  EXPECT_EQ(first->put_Active(VARIANT_TRUE), SCHSTG_E_DELETED);
  // Asks for a new enumeration after the deletion; of the two rules one is left.
  ASSERT_EQ(As<IStoredBuilderRuleContainer>(table.Get())->get_StoredBuilderRules(stored.Put()),
            S_OK);
  LONG count = 0;
  stored->get_Count(&count);
  EXPECT_EQ(count, 1);
}

TEST_F(RowReadersTest, UnreadableStoredValuesFailWithAMessage) {
  CreateTemplateTable(stored_.Get(), u"Roads");
  ComPtr<IRow> row = FirstRow(stored_.Get(), orvo::kDiagramClassTableTemplate);
  ASSERT_TRUE(row);
  struct Case {
    LONG column;
    Variant value;
    // A plain function pointer is enough because the lambdas capture nothing. Each hides its
    // reader's result type, so the loop can run both.
    HRESULT (*read)(IRow*);
  };
  const Case cases[] = {
      {orvo::diagram_class_row::kBlobs, Variant(Blob({'n', 'o', 'p', 'e'}).Get()),
       [](IRow* r) {
         ComPtr<IPropertySet> blobs;
         return GetDiagramClassBlobPropertySet(r, blobs.Put());
       }},
      {orvo::diagram_class_row::kBuilderClsid, Variant(u"not a class identifier"),
       [](IRow* r) {
         ComPtr<IUID> uid;
         return GetDiagramClassBuilderCLSID(r, uid.Put());
       }},
  };
  for (const Case& c : cases) {
    // The value is changed in the row object and not stored, which is enough since the reader gets
    // this same object. The blob spoiled by the first case stays in place, but the second case
    // reads another column.
    ASSERT_EQ(row->put_Value(c.column, c.value.Get()), S_OK);
    EXPECT_EQ(c.read(row.Get()), SCHSTG_E_CORRUPT);
    // A corrupt value has to leave a description behind as well as the error code.
    EXPECT_FALSE(LastErrorDescription().empty());
  }
  // A key holding a value of another kind.
  ComPtr<IPropertySet> blobs = Properties(u"QUERY", u"not a property set");
  ComPtr<IPropertySet> query;
  EXPECT_EQ(GetDiagramClassQueryPropertySet(blobs.Get(), query.Put()), SCHSTG_E_CORRUPT);
  // The message has to name the key, so that whoever reads it can tell which entry of the set is
  // at fault.
  EXPECT_NE(LastErrorDescription().find(u"QUERY"), std::u16string::npos);
  // A row of another table lacks the fields.
  LONG id = -2;
  // This row belongs to the diagram class table, which has no label field for data sources, so the
  // reader reports a missing field and not a corrupt value.
  ComPtr<IRow> other = FirstRow(stored_.Get(), orvo::kDiagramClassTableTemplate);
  BString unused;
  EXPECT_EQ(GetDataSourceLabel(other.Get(), unused.Put()), GDB_E_FIELD_NOT_FOUND);
  EXPECT_EQ(GetDataSourceID(nullptr, &id), E_INVALIDARG);
}

}  // namespace
}  // namespace storage_test
