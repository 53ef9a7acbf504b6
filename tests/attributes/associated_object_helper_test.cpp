// The associated-object helper: the value of a field of the source row that an
// in-memory element or a stored element row stands for, with the thread's
// cache of workspace, class and row, and what it answers when no source row
// can be found.
#include <gtest/gtest.h>

#include <new>
#include <thread>

#include "attributes/source_row_fixture.h"
#include "interfaces/attributes.h"
#include "framework/singleton.h"
#include "interfaces/table_layouts.h"

namespace orvo::testing {
namespace {

// A stored element row, as a cursor hands it out: one object whose object ID
// and values the test changes, of a stored element class of the dataset.
class StoredRowDouble final
    : public com::Object<StoredRowDouble, IStoredElement, IStoredElementInfo> {
 public:
  explicit StoredRowDouble(ComPtr<IStoredElementClass> elementClass)
      : elementClass_(std::move(elementClass)) {}

  LONG oid = 1;
  std::map<LONG, Variant> values;

  HRESULT get_Name(BSTR* name) override {
    *name = SysAllocString(u"Row");
    return S_OK;
  }
  HRESULT get_Value(LONG index, VARIANT* value) override {
    VariantInit(value);
    const auto found = values.find(index);
    if (found == values.end()) value->vt = VT_NULL;
    return found == values.end() ? S_OK : found->second.CopyTo(value);
  }
  HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
  HRESULT get_OID(LONG* id) override {
    *id = oid;
    return S_OK;
  }
  HRESULT get_StoredDiagram(IStoredDiagram**) override { return E_NOTIMPL; }
  HRESULT get_PropertySet(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT get_StoredElementClass(IStoredElementClass** elementClass) override {
    return elementClass_.CopyTo(elementClass);
  }

  void StandFor(LONG dataSourceId, LONG classId, LONG objectId) {
    values[element_row::kDataSourceId] = Variant(dataSourceId);
    values[element_row::kUcid] = Variant(classId);
    values[element_row::kUoid] = Variant(objectId);
  }

 private:
  ComPtr<IStoredElementClass> elementClass_;
};

class AssociatedObjectHelperTest : public SourceRowFixture {
 protected:
  void SetUp() override {
    SourceRowFixture::SetUp();
    ASSERT_EQ(QvCreateInstance(CLSID_SchematicAssociatedObjectHelper, &helper_), S_OK);
  }
  void TearDown() override {
    helper_ = nullptr;
    SourceRowFixture::TearDown();
  }

  // The helper's answer for the object, and the value in `value`.
  HRESULT Read(IUnknown* object, const char16_t* field, Variant* value) {
    return helper_->GetAssociatedValue(object, BString(field).Get(), value->Put());
  }
  std::u16string Name(IUnknown* object) {
    Variant value;
    EXPECT_EQ(Read(object, u"NAME", &value), S_OK);
    return ValueText(value);
  }

  ComPtr<ISchematicAssociatedObjectHelper> helper_;
};

TEST_F(AssociatedObjectHelperTest, OneInstancePerThread) {
  ComPtr<ISchematicAssociatedObjectHelper> again;
  ASSERT_EQ(QvCreateInstance(CLSID_SchematicAssociatedObjectHelper, &again), S_OK);
  EXPECT_TRUE(IsSameObject(again.Get(), helper_.Get()));
  bool shared = true;
  std::thread([&] {
    ComPtr<ISchematicAssociatedObjectHelper> made;
    EXPECT_EQ(QvCreateInstance(CLSID_SchematicAssociatedObjectHelper, &made), S_OK);
    shared = IsSameObject(made.Get(), helper_.Get());
    made = nullptr;
    // The thread lets go of its instance before it ends, as a host that unloads does.
    ComPtr<ISingleton> singleton;
    ASSERT_EQ(CoGetClassObject(CLSID_SchematicAssociatedObjectHelper, CLSCTX_INPROC_SERVER,
                               nullptr, ISingleton::iid, singleton.PutVoid()),
              S_OK);
    singleton->ReleaseInstance();
  }).join();
  EXPECT_FALSE(shared);
  // An instance is not made inside another object.
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_SchematicAssociatedObjectHelper, CLSCTX_INPROC_SERVER, nullptr,
                             IClassFactory::iid, factory.PutVoid()),
            S_OK);
  ComPtr<IUnknown> aggregated;
  EXPECT_EQ(factory->CreateInstance(helper_.Get(), IUnknown::iid, aggregated.PutVoid()),
            CLASS_E_NOAGGREGATION);
}

// Every identifier an element's query row may give for its source row: only
// a source row that can be found gives a value; anything else an empty one.
TEST_F(AssociatedObjectHelperTest, GivesTheSourceRowsValueOrNothing) {
  struct Case {
    const char* label;
    std::u16string dataSourceId, classId, objectId;
    const char16_t* field;
    std::u16string value;  // "<0>" for empty
  };
  const std::u16string stations = Number(stations_.classId);
  const std::u16string pipes = Number(pipes_.classId);
  const std::u16string central = Number(stations_.oids[0]);
  const std::u16string assets = Number(assetsId_);
  const Case cases[] = {
      {"the dataset's own workspace", u"0", stations, central, u"NAME", u"Central"},
      {"a second data source", assets, pipes, Number(pipes_.oids[0]), u"NAME", u"Main pipe"},
      {"a field the row lacks", u"0", stations, central, u"MISSING", u"<0>"},
      {"UOID 0", u"0", stations, u"0", u"NAME", u"<0>"},
      {"UOID negative", u"0", stations, u"-4", u"NAME", u"<0>"},
      {"UOID NULL", u"0", stations, u"NULL", u"NAME", u"<0>"},
      {"UOID text", u"0", stations, u"'1'", u"NAME", u"<0>"},
      {"UOID real", u"0", stations, u"1.5", u"NAME", u"<0>"},
      {"UOID of no row", u"0", stations, u"999", u"NAME", u"<0>"},
      {"DATASOURCEID naming nothing", u"77", stations, central, u"NAME", u"<0>"},
      {"DATASOURCEID negative", u"-1", stations, central, u"NAME", u"<0>"},
      {"DATASOURCEID NULL", u"NULL", stations, central, u"NAME", u"<0>"},
      {"DATASOURCEID text", u"'0'", stations, central, u"NAME", u"<0>"},
      {"DATASOURCEID real", u"0.5", stations, central, u"NAME", u"<0>"},
      {"UCID 0", u"0", u"0", central, u"NAME", u"<0>"},
      {"UCID negative", u"0", u"-2", central, u"NAME", u"<0>"},
      {"UCID NULL", u"0", u"NULL", central, u"NAME", u"<0>"},
      {"UCID text", u"0", u"'x'", central, u"NAME", u"<0>"},
      {"UCID of no class", u"0", u"999", central, u"NAME", u"<0>"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::u16string name = u"E" + Number(index++);
    AddElementRow(name, c.dataSourceId, c.classId, c.objectId);
    ComPtr<SourceObject> element = Element(name);
    Variant value;
    EXPECT_EQ(Read(Identity(element.Get()), c.field, &value), S_OK);
    EXPECT_EQ(ValueText(value), c.value);
  }
  // An element the class query has no row for.
  ComPtr<SourceObject> stranger = Element(u"Stranger");
  EXPECT_EQ(Name(Identity(stranger.Get())), u"<0>");
}

TEST_F(AssociatedObjectHelperTest, RefusesMissingArguments) {
  ComPtr<SourceObject> element = Element(u"E1");
  Variant value;
  EXPECT_EQ(helper_->GetAssociatedValue(nullptr, BString(u"NAME").Get(), value.Put()),
            E_UNEXPECTED);
  EXPECT_EQ(helper_->GetAssociatedValue(Identity(element.Get()), nullptr, value.Put()),
            E_UNEXPECTED);
  EXPECT_EQ(helper_->GetAssociatedValue(Identity(element.Get()), BString(u"NAME").Get(), nullptr),
            E_POINTER);
  // An object that is neither in memory nor a stored row has no source row.
  ComPtr<IUnknown> plain = As<IUnknown>(Blob({}).Get());
  EXPECT_EQ(Read(plain.Get(), u"NAME", &value), S_OK);
  EXPECT_EQ(value.Type(), VT_EMPTY);
}

TEST_F(AssociatedObjectHelperTest, FieldsOfOneElementComeFromOneLookup) {
  AddElementRow(u"E1", 0, stations_, stations_.oids[1]);
  ComPtr<SourceObject> element = Element(u"E1");
  Variant kind;
  EXPECT_EQ(Name(Identity(element.Get())), u"Harbour");
  ASSERT_EQ(Read(Identity(element.Get()), u"KIND", &kind), S_OK);
  EXPECT_EQ(kind.Type(), VT_I2);
  EXPECT_EQ(kind.Get().iVal, 2);
  EXPECT_EQ(Name(Identity(element.Get())), u"Harbour");
  EXPECT_EQ(element->Resolutions(), 1);
}

TEST_F(AssociatedObjectHelperTest, ASourceRowDeletedBetweenTwoReadsIsNotFound) {
  AddElementRow(u"A", 0, stations_, stations_.oids[0]);
  AddElementRow(u"B", 0, stations_, stations_.oids[1]);
  ComPtr<SourceObject> a = Element(u"A");
  ComPtr<SourceObject> b = Element(u"B");
  EXPECT_EQ(Name(Identity(a.Get())), u"Central");
  ExecuteOn(host_.Get(), u"DELETE FROM Stations WHERE OBJECTID = " + Number(stations_.oids[1]));
  EXPECT_EQ(Name(Identity(b.Get())), u"<0>");
}

TEST_F(AssociatedObjectHelperTest, AFailedLookupAnswersEmptyUntilAnotherObjectIsAsked) {
  AddElementRow(u"Broken", u"0", Number(stations_.classId), u"NULL");
  AddElementRow(u"E1", 0, stations_, stations_.oids[0]);
  ComPtr<SourceObject> broken = Element(u"Broken");
  ComPtr<SourceObject> good = Element(u"E1");
  EXPECT_EQ(Name(Identity(broken.Get())), u"<0>");
  EXPECT_EQ(Name(Identity(broken.Get())), u"<0>");
  EXPECT_EQ(broken->Resolutions(), 1);
  EXPECT_EQ(Name(Identity(good.Get())), u"Central");
  EXPECT_EQ(Name(Identity(broken.Get())), u"<0>");
  EXPECT_EQ(broken->Resolutions(), 2);
}

TEST_F(AssociatedObjectHelperTest, AnObjectBuiltWhereAnotherWasIsLookedUpAnew) {
  AddElementRow(u"First", 0, stations_, stations_.oids[0]);
  AddElementRow(u"Second", 0, stations_, stations_.oids[2]);
  ComPtr<ISchematicObjectClass> objectClass;
  QueryInterfaceAs(elements_->NonDelegatingUnknown(), &objectClass);
  alignas(SourceObject) unsigned char place[sizeof(SourceObject)];
  // Only the test holds each object; the helper keeps no count on it.
  SourceObject* first = new (place) SourceObject(u"First", objectClass);
  EXPECT_EQ(Name(Identity(first)), u"Central");
  first->~SourceObject();
  SourceObject* second = new (place) SourceObject(u"Second", objectClass);
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  EXPECT_EQ(Name(Identity(second)), u"Depot");
  second->~SourceObject();
}

TEST_F(AssociatedObjectHelperTest, AReusedStoredRowIsLookedUpAgain) {
  ComPtr<IStoredElementClass> nodes =
      storage_test::CreateElementTable(Storage().Get(), u"Nodes", orvoSchematicNodeType);
  ComPtr<StoredRowDouble> row;
  ASSERT_EQ(com::MakeObject(&row, nodes), S_OK);
  IUnknown* object = static_cast<IStoredElement*>(row.Get());
  row->StandFor(0, stations_.classId, stations_.oids[0]);
  EXPECT_EQ(Name(object), u"Central");
  // The same row object stands for another row.
  row->oid = 2;
  row->StandFor(assetsId_, valves_.classId, valves_.oids[0]);
  EXPECT_EQ(Name(object), u"Gate valve");
  // Without a positive UOID there is nothing to read.
  row->oid = 3;
  row->values[element_row::kUoid] = Variant(LONG{0});
  EXPECT_EQ(Name(object), u"<0>");
}

// A data source that gives no workspace empties the kept workspace and leaves
// the kept IDs and class; the next call for the kept data source looks its
// workspace up again, whichever class it names.
TEST_F(AssociatedObjectHelperTest, AWorkspaceThatWasNotFoundIsLookedUpAgain) {
  AddElementRow(u"Pipe", assetsId_, pipes_, pipes_.oids[0]);
  AddElementRow(u"Lost", 77, pipes_, pipes_.oids[0]);
  AddElementRow(u"Valve", assetsId_, valves_, valves_.oids[0]);
  AddElementRow(u"Pipe again", assetsId_, pipes_, pipes_.oids[0]);
  const std::pair<const char16_t*, const char16_t*> reads[] = {
      {u"Pipe", u"Main pipe"},
      {u"Lost", u"<0>"},
      {u"Valve", u"Gate valve"},
      {u"Lost", u"<0>"},
      {u"Pipe again", u"Main pipe"},
  };
  std::vector<ComPtr<SourceObject>> held;
  for (const auto& [name, expected] : reads) {
    SCOPED_TRACE(com::Utf16ToUtf8(name));
    held.push_back(Element(name));
    EXPECT_EQ(Name(Identity(held.back().Get())), expected);
  }
}

// Two datasets, each with an element of DATASOURCEID 0 and the same UCID and
// UOID, each read their own workspace's row on one thread.
TEST_F(AssociatedObjectHelperTest, EachDatasetReadsItsOwnRows) {
  const OtherDataset other = OtherDatasetOfOneElement();
  ASSERT_TRUE(other.elements);
  ComPtr<SourceObject> here = Element(u"E1");
  ComPtr<SourceObject> there = Element(u"E1", other.elements);
  EXPECT_EQ(Name(Identity(here.Get())), u"Central");
  EXPECT_EQ(Name(Identity(there.Get())), u"Elsewhere");
  EXPECT_EQ(Name(Identity(here.Get())), u"Central");
}

}  // namespace
}  // namespace orvo::testing
