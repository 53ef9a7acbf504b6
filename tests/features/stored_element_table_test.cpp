// A feature class of an element class that has a stored element table: its
// fields are the table's own, the attributes find their storage fields there,
// the table is told to read its description again when stored-only evaluation
// changes, and the class's events reach its sinks as its rows are stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/geodatabase/plain_feature.h"
#include "support/components/scoped_class.h"

#include "dataset/dataset_helpers.h"
#include "features/feature_fixture.h"
#include "host/geodatabase/ids.h"
#include "inmemory/class_base.h"
#include "storage/interfaces.h"
#include "support/dataset/interface_stubs.h"

namespace orvo::testing {
namespace {

constexpr LONG kStationsId = 31;

// The element table: an in-memory class whose extension counts the calls
// that ask it to read its description again.
class StoredTable final : public com::Object<StoredTable, IStoredElementTableExtension>,
                          public inmemory::InMemoryClassBase {
  using Object = com::Object<StoredTable, IStoredElementTableExtension>;

 public:
  using Object::AddRef;
  using Object::QueryInterface;
  using Object::Release;

  int refreshes = 0;
  std::u16string schemaArgument;  // of the schema-edit slot after AlterClassExtensionCLSID

  using InMemoryClassBase::Reserved4;
  HRESULT Reserved4(BSTR argument) override {
    schemaArgument = TextOf(argument);
    return S_OK;
  }
  HRESULT RefreshTableDescription() override {
    ++refreshes;
    return S_OK;
  }
  HRESULT get_Extension(IUnknown** extension) override {
    *extension = static_cast<IStoredElementTableExtension*>(this);
    AddRef();
    return S_OK;
  }

 protected:
  IUnknown* Controller() override { return Controlling(); }
  HRESULT QueryOther(REFIID riid, void** object) override {
    return QueryBaseInterface(riid, object);
  }
};

// The stored element class: its element table, whose host interfaces it
// answers as well.
class StoredElementClassDouble final
    : public Unknown,
      public StubOf<StoredElementClassDouble, IStoredElementClass> {
 public:
  explicit StoredElementClassDouble(ComPtr<ITable> elementTable)
      : table_(std::move(elementTable)) {}
  HRESULT get_ElementTable(ITable** table) override { return table_.CopyTo(table); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IStoredElementClass>(this, riid, out)) return S_OK;
    if (!(riid == IUnknown::iid) && SUCCEEDED(table_->QueryInterface(riid, out))) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  ComPtr<ITable> table_;
};

// A sink of the class events, recording them; it can refuse the changes.
class ClassEventsSink final : public com::Object<ClassEventsSink, IObjectClassEvents> {
 public:
  std::vector<std::string> calls;
  HRESULT changeAnswer = S_OK;

  HRESULT OnCreate(IObject*) override { return Called("create", S_OK); }
  HRESULT OnDelete(IObject*) override { return Called("delete", S_OK); }
  HRESULT OnChange(IObject*) override { return Called("change", changeAnswer); }

 private:
  HRESULT Called(const char* what, HRESULT answer) {
    calls.emplace_back(what);
    return answer;
  }
};

class StoredElementTableTest : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    stations_ = NewElementClass(u"Stations", 1, kStationsId);
    // The node layout's columns as a class without stored table has them,
    // then a column of the stored table's own after SHAPE.
    ComPtr<IFields> standard;
    ComPtr<IMireloFeatureClass> layout = FeatureClassOf(diagram_.Get(), nodes_);
    ASSERT_TRUE(layout);
    layout.As<ITable>()->get_Fields(standard.Put());
    ComPtr<IFieldsEdit> fields;
    ASSERT_EQ(QvCreateInstance(CLSID_Fields, &fields), S_OK);
    LONG count = 0;
    standard->get_FieldCount(&count);
    for (LONG index = 0; index < count; ++index) {
      ComPtr<IField> field;
      standard->get_Field(index, field.Put());
      fields->AddField(field.Get());
    }
    ComPtr<IFieldEdit> length;
    ASSERT_EQ(QvCreateInstance(CLSID_Field, &length), S_OK);
    length->put_Name(BString(u"Length").Get());
    length->put_Type(kFieldInteger);
    fields->AddField(length.As<IField>().Get());
    ASSERT_EQ(com::MakeObject(&table_), S_OK);
    ASSERT_EQ(table_->Create(WorkspaceAs<IWorkspace>().Get(), BString(u"SCH7E_Stations").Get(),
                             fields.As<IFields>().Get(), 19, CLSID_NULL),
              S_OK);
    storage_->elementClasses[kStationsId].Attach(static_cast<IStoredElementClass*>(
        new StoredElementClassDouble(ComPtr<ITable>(static_cast<ITable*>(table_.Get())))));
  }
  void TearDown() override {
    storage_->elementClasses.clear();
    table_ = nullptr;
    FeatureTest::TearDown();
  }

  ComPtr<IField> StoredField(LONG index) {
    ComPtr<IFields> fields;
    table_->get_Fields(fields.Put());
    ComPtr<IField> field;
    fields->get_Field(index, field.Put());
    return field;
  }
  // A field-stored attribute of the stations whose storage name is its own.
  ComPtr<ISchematicAttributeManagement> FieldStored(const char16_t* name) {
    AddAttribute(stations_, name, AttributeStorageField, AttributeEvaluationOnEvents);
    ComPtr<ISchematicAttribute> found;
    As<ISchematicAttributeContainer>(stations_)->GetSchematicAttribute(BString(name).Get(),
                                                                       VARIANT_FALSE, found.Put());
    EXPECT_EQ(found.As<ISchematicAttributeManagementImpl>()->put_StorageName(BString(name).Get()),
              S_OK);
    return found.As<ISchematicAttributeManagement>();
  }

  SchematicElementClass* stations_ = nullptr;
  ComPtr<StoredTable> table_;
};

TEST_F(StoredElementTableTest, ClassOfAnEditableDiagramShowsTheStoredTablesOwnFields) {
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), stations_);
  ASSERT_TRUE(featureClass);
  ComPtr<IFields> fields, stored;
  featureClass.As<ITable>()->get_Fields(fields.Put());
  table_->get_Fields(stored.Put());
  ASSERT_EQ(FieldNames(fields.Get()), FieldNames(stored.Get()));
  EXPECT_EQ(Impl(featureClass.Get())->ShapeIndex(), 19);
  // Drawing clients are given the stored PROPERTYSET field itself.
  ComPtr<IFields> draw;
  ASSERT_EQ(featureClass.As<IFeatureClassDraw>()->get_RequiredFieldsForDraw(draw.Put()), S_OK);
  ComPtr<IField> binding;
  ASSERT_EQ(draw->get_Field(0, binding.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(binding.Get(), StoredField(14).Get()));
}

TEST_F(StoredElementTableTest, StorageFieldIsTheStoredTablesFieldOfTheStorageName) {
  ComPtr<ISchematicAttributeManagement> modes = FieldStored(u"Length");
  ComPtr<IField> first, again;
  ASSERT_EQ(modes->get_StorageField(first.Put()), S_OK);
  ASSERT_TRUE(first);
  EXPECT_TRUE(IsSameObject(first.Get(), StoredField(20).Get()));
  ASSERT_EQ(modes->get_StorageField(again.Put()), S_OK);
  EXPECT_EQ(again.Get(), first.Get());
  // A storage name the table has no field of leaves the field to the kind.
  ComPtr<ISchematicAttributeManagement> unstored = FieldStored(u"Width");
  ComPtr<IField> none;
  ASSERT_EQ(unstored->get_StorageField(none.Put()), S_OK);
  EXPECT_FALSE(none);
}

TEST_F(StoredElementTableTest, ChangeToOrFromStoredOnlyRefreshesTheTablesDescription) {
  ComPtr<ISchematicAttributeManagement> modes = FieldStored(u"Length");
  struct Step {
    LONG evaluation;
    int refreshes;  // after the step
  };
  const Step steps[] = {{AttributeEvaluationOnAllEvents, 0},
                        {AttributeEvaluationStoredOnly, 1},
                        {AttributeEvaluationStoredOnly, 1},
                        {AttributeEvaluationOnEvents, 2}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.evaluation);
    ASSERT_EQ(modes->put_EvaluationMode(step.evaluation), S_OK);
    EXPECT_EQ(table_->refreshes, step.refreshes);
  }
}

TEST_F(StoredElementTableTest, StoredRowsTellTheClassEventSinks) {
  // Rows of no element: plain features, which store and delete on their own.
  ScopedClass<host::geodatabase::PlainFeature> plainRows(CLSID_MireloFeatureNode);
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), stations_);
  ComPtr<ClassEventsSink> sink;
  ASSERT_EQ(com::MakeObject(&sink), S_OK);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(featureClass.As<IConnectionPointContainer>()->FindConnectionPoint(
                IObjectClassEvents::iid, point.Put()),
            S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(static_cast<IObjectClassEvents*>(sink.Get()), &cookie), S_OK);
  ComPtr<IFeature> row;
  ASSERT_EQ(Impl(featureClass.Get())->CreateFeatureRow(row.Put()), S_OK);
  ASSERT_EQ(row->Store(), S_OK);
  ASSERT_EQ(row->Store(), S_OK);
  EXPECT_EQ(sink->calls, (std::vector<std::string>{"create", "change"}));
  // A sink's refusal of a change is the store's answer.
  sink->changeAnswer = E_ABORT;
  EXPECT_EQ(row->Store(), E_ABORT);
  sink->calls.clear();
  ASSERT_EQ(row->Delete(), S_OK);
  EXPECT_EQ(sink->calls, (std::vector<std::string>{"delete"}));
  point->Unadvise(cookie);
}

// The alias and the schema-edit slot the base uses are the element class's,
// whose storage object answers them; a detached class has none.
TEST_F(StoredElementTableTest, AliasAndSchemaEditSlotAreTheElementClasses) {
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), stations_);
  ComPtr<IObjectClass> objectClass = featureClass.As<IObjectClass>();
  IClassSchemaEdit* schema = Impl(featureClass.Get());
  BString alias;
  ASSERT_EQ(objectClass->get_AliasName(alias.Put()), S_OK);
  EXPECT_EQ(alias.View(), u"SCH7E_Stations");
  EXPECT_EQ(schema->Reserved4(BString(u"keyword").Get()), S_OK);
  EXPECT_EQ(table_->schemaArgument, u"keyword");
  ASSERT_EQ(featureClass.As<IMireloFeatureClassImpl>()->Detach(), S_OK);
  EXPECT_EQ(objectClass->get_AliasName(alias.Put()), E_FAIL);
  EXPECT_EQ(schema->Reserved4(BString(u"keyword").Get()), E_FAIL);
}

}  // namespace
}  // namespace orvo::testing
