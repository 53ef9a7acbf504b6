// The fixture of the tests of the attributes that read an element's source
// row: a dataset "Network" in a SQLite file whose own workspace ("CURRENTDS",
// ID 0) holds the source table "Stations", a second data source "Assets" on a
// file of its own with the tables "Pipes" and "Valves", and an object class
// "Elements" whose class query runs on the dataset's own workspace and gives,
// for each element name, the source row it stands for (DATASOURCEID, UCID,
// UOID, written into "ElementRows" as SQL texts, so that a test may give NULL,
// texts or reals). Elements are in-memory object doubles of that class.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "com/com_object.h"
#include "components/data_source_provider.h"
#include "dataset/stored_dataset_fixture.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/uid.h"
#include "interfaces/attributes.h"
#include "interfaces/class_ids.h"
#include "interfaces/schematic_objects.h"
#include "support/classes/test_object_class.h"

namespace orvo::testing {

// An in-memory object of a class: its name, and the user data that the
// attributes and the associated-object helper keep with it.
class SourceObject final
    : public com::Object<SourceObject, IMireloObject, IMireloObjectImpl, ISchematicObject> {
 public:
  SourceObject(std::u16string_view name, ComPtr<ISchematicObjectClass> objectClass)
      : name_(name), objectClass_(std::move(objectClass)) {}

  std::map<std::u16string, Variant> data;
  // The puts of each name.
  std::map<std::u16string, int> puts;

  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override {
    return objectClass_.CopyTo(objectClass);
  }
  HRESULT get_SchematicObjectClass(IObjectClass** objectClass) override {
    *objectClass = nullptr;
    return S_OK;
  }
  HRESULT GetUserData(BSTR name, VARIANT* value) override {
    VariantInit(value);
    const auto found = data.find(std::u16string(com::View(name)));
    return found == data.end() ? S_FALSE : found->second.CopyTo(value);
  }
  HRESULT SetUserData(BSTR name, VARIANT value) override {
    const std::u16string key(com::View(name));
    ++puts[key];
    data[key] = Variant(value);
    return S_OK;
  }
  HRESULT RemoveUserData(BSTR name) override {
    return data.erase(std::u16string(com::View(name))) ? S_OK : S_FALSE;
  }

  // How often the associated-object helper resolved this object's source row.
  int Resolutions() const {
    const auto found = puts.find(u"__AssocHelperStamp");
    return found == puts.end() ? 0 : found->second;
  }

 private:
  BString name_;
  ComPtr<ISchematicObjectClass> objectClass_;
};

// A value's text; "<type>" for a value that is no text.
inline std::u16string ValueText(const Variant& value) {
  return value.Type() == VT_BSTR ? std::u16string(com::View(value.Get().bstrVal))
                                 : u"<" + com::Utf8ToUtf16(std::to_string(value.Type())) + u">";
}

// The parameter text an attribute keeps, as its parameters give it.
inline std::u16string InitStringOf(IUnknown* attribute) {
  ComPtr<IPropertySet> parameters;
  EXPECT_EQ(storage_test::As<ISchematicAttributeImpl>(attribute)->GetParameters(parameters.Put()),
            S_OK);
  BString key(u"ParametersInitString");
  Variant text;
  if (parameters) parameters->GetProperty(key.Get(), text.Put());
  return ValueText(text);
}

// A source table made through the host, so that the workspace's catalogue
// gives it an object-class ID and keeps its fields' domains.
struct SourceTable {
  ComPtr<ITable> table;
  LONG classId = -1;
  // The object ID of each row added, in order.
  std::vector<LONG> oids;
};

// The source tables and the data source "Assets".
class SourceTablesFixture : public StoredDatasetFixture {
 protected:
  void SetUp() override {
    StoredDatasetFixture::SetUp();
    stations_ = MakeSourceTable(host_.Get(), u"Stations");
    for (const auto& [name, kind] : {std::pair{u"Central", 1}, {u"Harbour", 2}, {u"Depot", 3}}) {
      AddSourceRow(&stations_, name, kind);
    }
    assets_ = storage_test::CreateFileWorkspace(directory_.File("assets.db"));
    pipes_ = MakeSourceTable(assets_.Get(), u"Pipes");
    AddSourceRow(&pipes_, u"Main pipe", 2);
    valves_ = MakeSourceTable(assets_.Get(), u"Valves");
    AddSourceRow(&valves_, u"Gate valve", 1);
    ComPtr<ISchematicConnection> connection;
    ASSERT_EQ(components::MakeDataSourceProvider(assets_.Get(), connection.Put()), S_OK);
    // Outside a design session the data source is stored at once.
    assetsId_ = IdOf(Create(u"Assets", connection.Get()).Get());
    ASSERT_GT(assetsId_, 0);
  }
  void TearDown() override {
    assets_ = nullptr;
    StoredDatasetFixture::TearDown();
  }

  // A table NAME (text), KIND (a small integer of a coded-value domain whose
  // codes 1 and 2 are described, 3 is not), LABEL (alias "Caption").
  static SourceTable MakeSourceTable(IWorkspace* workspace, std::u16string_view name) {
    using storage_test::MakeField;
    ComPtr<ICodedValueDomain> kinds;
    EXPECT_EQ(CoCreateInstance(CLSID_CodedValueDomain, nullptr, CLSCTX_INPROC_SERVER,
                               ICodedValueDomain::iid, kinds.PutVoid()),
              S_OK);
    storage_test::As<IDomain>(kinds.Get())->put_FieldType(kFieldSmallInteger);
    for (const auto& [code, description] :
         {std::pair{1, u"Junction"}, {2, u"Terminal"}, {3, u""}}) {
      kinds->AddCode(Variant(LONG{code}).Get(), BString(description).Get());
    }
    ComPtr<IField> kind = MakeField(u"KIND", kFieldSmallInteger);
    storage_test::As<IFieldEdit>(kind.Get())
        ->putref_Domain(storage_test::As<IDomain>(kinds.Get()).Get());
    ComPtr<IField> label = MakeField(u"LABEL", kFieldString, 40);
    storage_test::As<IFieldEdit>(label.Get())->put_AliasName(BString(u"Caption").Get());
    SourceTable made;
    EXPECT_EQ(storage_test::As<IFeatureWorkspace>(workspace)->CreateTable(
                  BString(name).Get(),
                  storage_test::MakeFields({MakeField(u"OBJECTID", kFieldOID),
                                            MakeField(u"NAME", kFieldString, 40), kind, label})
                      .Get(),
                  nullptr, nullptr, nullptr, made.table.Put()),
              S_OK);
    if (made.table) storage_test::As<IObjectClass>(made.table.Get())->get_ObjectClassID(&made.classId);
    return made;
  }
  static void AddSourceRow(SourceTable* source, std::u16string_view name, LONG kind) {
    ComPtr<IRow> row;
    ASSERT_EQ(source->table->CreateRow(row.Put()), S_OK);
    row->put_Value(1, Variant(name).Get());
    row->put_Value(2, Variant(kind).Get());
    row->put_Value(3, Variant(std::u16string(name) + u" label").Get());
    ASSERT_EQ(row->Store(), S_OK);
    LONG oid = -1;
    row->get_OID(&oid);
    source->oids.push_back(oid);
  }

  static std::u16string Number(LONG value) { return com::Utf8ToUtf16(std::to_string(value)); }
  // A new attribute of `kind` in the class, by its kind interface.
  template <class I>
  static ComPtr<I> NewAttributeOf(ISchematicObjectClass* owner, std::u16string_view name,
                                  const CLSID& kind) {
    ComPtr<IUID> uid;
    EXPECT_EQ(host::geodatabase::MakeUid(kind, &uid), S_OK);
    ComPtr<ISchematicAttribute> made;
    EXPECT_EQ(owner->CreateSchematicAttribute(BString(name).Get(), uid.Get(), made.Put()), S_OK);
    return made.As<I>();
  }
  static void ExecuteOn(IWorkspace* workspace, const std::u16string& statement) {
    VARIANT none;
    VariantInit(&none);
    LONG changes = 0;
    ASSERT_EQ(storage_test::As<IWorkspaceSql>(workspace)->Execute(BString(statement).Get(), none,
                                                                  &changes),
              S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
  }
  SourceTable stations_;
  SourceTable pipes_;
  SourceTable valves_;
  ComPtr<IWorkspace> assets_;
  LONG assetsId_ = -2;
};

// The class "Elements" and its in-memory object doubles.
class SourceRowFixture : public SourceTablesFixture {
 protected:
  void SetUp() override {
    SourceTablesFixture::SetUp();
    Execute(u"CREATE TABLE ElementRows (NAME TEXT, DATASOURCEID, UCID, UOID)");
    elements_ = ElementsClassOf(dataset_.Get());
    // Schema changes of the tests only mark the dataset.
    DesignMode(true);
  }

  // The class "Elements" of a dataset, its query run on the dataset's own
  // workspace and re-run once its cache is released.
  static TestObjectClass* ElementsClassOf(ISchematicDataset* dataset) {
    EXPECT_EQ(DatasetObject(dataset).EnsureLoaded(), S_OK);
    TestObjectClass* elements = AddObjectClass(DatasetObject(dataset), u"Elements");
    EXPECT_TRUE(elements);
    if (!elements) return nullptr;
    ComPtr<ISchematicObjectClass> objectClass;
    QueryInterfaceAs(elements->NonDelegatingUnknown(), &objectClass);
    ComPtr<ISchematicDataSource> own;
    storage_test::As<ISchematicDataSourceContainer>(dataset)->GetSchematicDataSource(
        BString(u"CURRENTDS").Get(), own.Put());
    EXPECT_EQ(objectClass->put_QuerySQLRequest(
                  BString(u"SELECT NAME, DATASOURCEID, UCID, UOID FROM ElementRows").Get()),
              S_OK);
    EXPECT_EQ(objectClass->put_QueryFieldIds(FieldIdsOf(u"NAME").Get()), S_OK);
    EXPECT_EQ(objectClass->putref_QueryDataSource(own.Get()), S_OK);
    // The class keeps no count on the object its cursor stands on: the
    // doubles hold their class, and one test builds an object where another was.
    elements->KeepPositionedObject(false);
    elements->execute = [elements](ISchematicObject*, IUnknown** result) -> HRESULT {
      ComPtr<ISchematicDataSourceImpl> runner;
      QueryInterfaceAs(elements->OwnQueryDataSource(), &runner);
      BString sql(elements->OwnQuerySql()), fieldIds(elements->OwnQueryFieldIds());
      return runner->RunQuery(sql.Get(), fieldIds.Get(), result);
    };
    return elements;
  }
  static Variant FieldIdsOf(const char16_t* id) {
    Variant value;
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 1);
    LONG at = 0;
    BString text(id);
    SafeArrayPutElement(array, &at, text.Get());
    value.Put()->vt = VT_ARRAY | VT_BSTR;
    value.GetAddress()->parray = array;
    return value;
  }

  // Names the source row of the element `name` by three SQL texts, and runs
  // the class query again, as a load does before its elements are evaluated.
  void AddElementRow(std::u16string_view name, std::u16string_view dataSourceId,
                     std::u16string_view classId, std::u16string_view objectId) {
    AddElementRowTo(host_.Get(), elements_, name, dataSourceId, classId, objectId);
  }
  // The same in the workspace of another dataset's class "Elements".
  static void AddElementRowTo(IWorkspace* workspace, TestObjectClass* elements,
                              std::u16string_view name, std::u16string_view dataSourceId,
                              std::u16string_view classId, std::u16string_view objectId) {
    ExecuteOn(workspace, u"INSERT INTO ElementRows VALUES ('" + std::u16string(name) + u"', " +
                             std::u16string(dataSourceId) + u", " + std::u16string(classId) +
                             u", " + std::u16string(objectId) + u")");
    elements->ReleaseQueryCache();
    ASSERT_EQ(elements->GetQueryCursor(nullptr, nullptr), S_OK);
  }
  // The element `name` standing for the row `oid` of `table` of the data source `dataSourceId`.
  void AddElementRow(std::u16string_view name, LONG dataSourceId, const SourceTable& table,
                     LONG oid) {
    AddElementRow(name, Number(dataSourceId), Number(table.classId), Number(oid));
  }
  // A new in-memory object of "Elements" (or of `elements`).
  ComPtr<SourceObject> Element(std::u16string_view name, TestObjectClass* elements = nullptr) {
    ComPtr<ISchematicObjectClass> objectClass;
    QueryInterfaceAs((elements ? elements : elements_)->NonDelegatingUnknown(), &objectClass);
    ComPtr<SourceObject> made;
    EXPECT_EQ(com::MakeObject(&made, name, objectClass), S_OK);
    return made;
  }
  static IUnknown* Identity(SourceObject* object) {
    return static_cast<IMireloObject*>(object);
  }

  // A new attribute of the class "Elements", by its kind interface.
  template <class I>
  ComPtr<I> NewAttribute(std::u16string_view name, const CLSID& kind,
                         TestObjectClass* owner = nullptr) {
    ComPtr<ISchematicObjectClass> objectClass;
    QueryInterfaceAs((owner ? owner : elements_)->NonDelegatingUnknown(), &objectClass);
    return NewAttributeOf<I>(objectClass.Get(), name, kind);
  }

  // A second dataset "Other" in a file of its own, whose own workspace holds
  // a table "Stations" of one row "Elsewhere". Its class "Elements" and the
  // class "Elements" here each give an element "E1" of DATASOURCEID 0 and of
  // the same UCID and UOID: here the station "Central", there "Elsewhere".
  struct OtherDataset {
    ComPtr<IWorkspace> host;
    ComPtr<ISchematicDataset> dataset;
    TestObjectClass* elements = nullptr;
  };
  OtherDataset OtherDatasetOfOneElement() {
    OtherDataset other;
    other.host = storage_test::CreateFileWorkspace(directory_.File("other.db"));
    other.dataset = storage_test::CreateDataset(
        storage_test::SchematicWorkspaceOf(other.host.Get()).Get(), u"Other");
    if (!other.dataset) return {};
    SourceTable otherStations = MakeSourceTable(other.host.Get(), u"Stations");
    AddSourceRow(&otherStations, u"Elsewhere", 1);
    EXPECT_EQ(otherStations.classId, stations_.classId);
    EXPECT_EQ(otherStations.oids[0], stations_.oids[0]);
    ExecuteOn(other.host.Get(), u"CREATE TABLE ElementRows (NAME TEXT, DATASOURCEID, UCID, UOID)");
    other.elements = ElementsClassOf(other.dataset.Get());
    if (!other.elements) return {};
    const std::u16string classId = Number(stations_.classId), oid = Number(stations_.oids[0]);
    AddElementRow(u"E1", u"0", classId, oid);
    AddElementRowTo(other.host.Get(), other.elements, u"E1", u"0", classId, oid);
    return other;
  }

  TestObjectClass* elements_ = nullptr;
};

}  // namespace orvo::testing
