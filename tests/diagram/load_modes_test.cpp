// A diagram of a dataset file opened in every load mode: which element classes
// make their elements from their class queries on the file's tables and which
// read their stored rows, by the classes' query evaluation modes, for an
// editable and a read-only diagram.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "classes/query_test_support.h"
#include "dataset/stored_dataset_fixture.h"
#include "diagram/mirelo_diagram.h"
#include "elements/mirelo_element.h"
#include "interfaces/class_ids.h"
#include "interfaces/dataset_context.h"
#include "interfaces/error_codes.h"
#include "support/classes/test_object_class.h"
#include "support/replaced_new.h"
#include "support/storage/stored_diagram_fixture.h"

namespace orvo::testing {
namespace {

using storage_test::CreateElementTable;
using storage_test::CreateTemplateTable;
using storage_test::ElementRow;
using storage_test::InsertElementRow;

// The element counts of the four classes, in the order of kClasses.
using Counts = std::vector<LONG>;

struct ClassSetup {
  const char16_t* name;
  LONG elementType;
  LONG queryEvaluationMode;
  const char16_t* sql;
  std::vector<const char16_t*> storedRows;  // of the diagram in the class's element table
};

// Stations and lines made from their queries in modes 1, 5 and 8; depots from
// theirs in modes 4 and 7 and from their stored rows in mode 1; yards only
// from their stored rows, in modes 1, 3 and 6.
const ClassSetup kClasses[] = {
    {u"Stations", 1, 2, u"SELECT name, x, y FROM stations", {}},
    {u"Lines", 2, 2, u"SELECT name, from_station, to_station FROM lines", {}},
    {u"Depots", 1, 1, u"SELECT name FROM depots WHERE diagram = ?", {u"DS1"}},
    {u"Yards", 1, 0, u"SELECT name FROM yards", {u"Y1", u"Y2"}},
};

// Another object's view of an element class: it answers ISchematicElementClass
// under a pointer of its own, forwarding every call, and gives the class's own
// identity when asked for IUnknown, as a proxy or a tear-off would.
class ElementClassView final : public ISchematicElementClass {
 public:
  explicit ElementClassView(ISchematicElementClass* real) : real_(real) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == ISchematicElementClass::iid) {
      *out = static_cast<ISchematicElementClass*>(this);
      AddRef();
      return S_OK;
    }
    return real_->QueryInterface(iid, out);
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT get_Name(BSTR* a0) override { return real_->get_Name(a0); }
  HRESULT put_Name(BSTR a0) override { return real_->put_Name(a0); }
  HRESULT get_SchematicDataset(ISchematicDataset** a0) override { return real_->get_SchematicDataset(a0); }
  HRESULT get_QueryParameters(IEnumSchematicQueryParameter** a0) override { return real_->get_QueryParameters(a0); }
  HRESULT putref_QueryParameters(IEnumSchematicQueryParameter* a0) override { return real_->putref_QueryParameters(a0); }
  HRESULT get_QuerySQLRequest(BSTR* a0) override { return real_->get_QuerySQLRequest(a0); }
  HRESULT put_QuerySQLRequest(BSTR a0) override { return real_->put_QuerySQLRequest(a0); }
  HRESULT get_QueryFieldIds(VARIANT* a0) override { return real_->get_QueryFieldIds(a0); }
  HRESULT put_QueryFieldIds(VARIANT a0) override { return real_->put_QueryFieldIds(a0); }
  HRESULT get_QueryDataSource(ISchematicDataSource** a0) override { return real_->get_QueryDataSource(a0); }
  HRESULT putref_QueryDataSource(ISchematicDataSource* a0) override { return real_->putref_QueryDataSource(a0); }
  HRESULT Delete(VARIANT_BOOL a0) override { return real_->Delete(a0); }
  HRESULT CreateSchematicAttribute(BSTR a0, IUID* a1, ISchematicAttribute** a2) override { return real_->CreateSchematicAttribute(a0, a1, a2); }
  HRESULT get_ReservedAttributeNames(VARIANT* a0) override { return real_->get_ReservedAttributeNames(a0); }
  HRESULT put_QueryEvaluationMode(LONG a0) override { return real_->put_QueryEvaluationMode(a0); }
  HRESULT get_QueryEvaluationMode(LONG* a0) override { return real_->get_QueryEvaluationMode(a0); }
  HRESULT StoredElementOperation1(IUnknown* a0, IUnknown* a1, IUnknown* a2, IUnknown** a3) override { return real_->StoredElementOperation1(a0, a1, a2, a3); }
  HRESULT StoredElementOperation2(IUnknown* a0, IUnknown** a1) override { return real_->StoredElementOperation2(a0, a1); }
  HRESULT StoredElementOperation3(LONG a0, IUnknown* a1, IUnknown** a2) override { return real_->StoredElementOperation3(a0, a1, a2); }
  HRESULT StoredElementOperation4(IUnknown* a0, IUnknown* a1, IUnknown** a2) override { return real_->StoredElementOperation4(a0, a1, a2); }
  HRESULT get_ElementType(LONG* a0) override { return real_->get_ElementType(a0); }
  HRESULT get_GeometryType(LONG* a0) override { return real_->get_GeometryType(a0); }
  HRESULT put_GeometryType(LONG a0) override { return real_->put_GeometryType(a0); }
  HRESULT get_ShapeField(IField** a0) override { return real_->get_ShapeField(a0); }
  HRESULT putref_ShapeField(IField* a0) override { return real_->putref_ShapeField(a0); }
  HRESULT get_Parent(ISchematicElementClass** a0) override { return real_->get_Parent(a0); }
  HRESULT putref_Parent(ISchematicElementClass* a0) override { return real_->putref_Parent(a0); }
  HRESULT get_SchematicDiagramClasses(IEnumSchematicDiagramClass** a0) override { return real_->get_SchematicDiagramClasses(a0); }
  HRESULT get_RelationManagerCLSID(IUID** a0) override { return real_->get_RelationManagerCLSID(a0); }
  HRESULT putref_RelationManagerCLSID(IUID* a0) override { return real_->putref_RelationManagerCLSID(a0); }
  HRESULT get_AssociatedObjectClassID(LONG* a0) override { return real_->get_AssociatedObjectClassID(a0); }
  HRESULT get_AssociatedDataSourceID(LONG* a0) override { return real_->get_AssociatedDataSourceID(a0); }
  HRESULT get_AssociatedDataSource(ISchematicDataSource** a0) override { return real_->get_AssociatedDataSource(a0); }
  HRESULT putref_AssociatedDataSource(ISchematicDataSource* a0, LONG a1) override { return real_->putref_AssociatedDataSource(a0, a1); }

 private:
  ComPtr<ISchematicElementClass> real_;
  ULONG references_ = 0;
};

class LoadModesTest : public StoredDatasetFixture {
 protected:
  void SetUp() override {
    StoredDatasetFixture::SetUp();
    Execute(u"CREATE TABLE stations (name TEXT, x REAL, y REAL)");
    Execute(u"INSERT INTO stations VALUES ('A', 1, 2), ('B', 3, 4), ('C', 5, 6)");
    Execute(u"CREATE TABLE lines (name TEXT, from_station TEXT, to_station TEXT)");
    Execute(u"INSERT INTO lines VALUES ('AB', 'A', 'B'), ('BC', 'B', 'C')");
    Execute(u"CREATE TABLE depots (name TEXT, diagram TEXT)");
    Execute(u"INSERT INTO depots VALUES ('D1', 'D1'), ('D2', 'D1'), ('X', 'other')");
    Execute(u"CREATE TABLE yards (name TEXT)");
    Execute(u"INSERT INTO yards VALUES ('Y1'), ('Y2'), ('Y3'), ('Y4')");
    WriteStorageSide();
    Reopen();
    ASSERT_EQ(Object().EnsureLoaded(), S_OK);
    for (const ClassSetup& setup : kClasses) SetUpClass(setup);
    network_ = Child<ISchematicDiagramClass>(SchematicDataset::Registry::kDiagramClasses, u"Net");
    ASSERT_TRUE(network_);
    // Lines find their end nodes among the stations.
    ASSERT_EQ(network_->putref_DefaultSchematicNodeClass(classes_[0].Get()), S_OK);
  }
  void TearDown() override {
    classes_.clear();
    network_ = nullptr;
    StoredDatasetFixture::TearDown();
  }

  // The template, its element classes, the stored diagram D1 and the stored
  // rows, written by the storage side as a session before this one did.
  void WriteStorageSide() {
    ComPtr<ISchematicDBDataset> storage = Storage();
    ComPtr<IStoredDiagramTable> table = CreateTemplateTable(storage.Get(), u"Net");
    ComPtr<IStoredDiagram> diagram;
    ASSERT_EQ(As<IStoredDiagramCreation>(table.Get())
                  ->CreateStoredDiagram(BString(u"D1").Get(), diagram.Put()),
              S_OK);
    LONG templateId = -2, diagramId = -2;
    As<IObjectClass>(table.Get())->get_ObjectClassID(&templateId);
    diagram->get_ID(&diagramId);
    diagramId_ = diagramId;
    for (const ClassSetup& setup : kClasses) {
      ComPtr<IStoredElementClass> elementClass =
          CreateElementTable(storage.Get(), setup.name, setup.elementType);
      ASSERT_EQ(table->Associate(elementClass.Get()), S_OK);
      ComPtr<ITable> rows;
      elementClass->get_ElementTable(rows.Put());
      ComPtr<ICursor> cursor;
      ASSERT_EQ(rows->Insert(VARIANT_TRUE, cursor.Put()), S_OK);
      for (const char16_t* name : setup.storedRows) {
        LONG oid = 0;
        ASSERT_EQ(InsertElementRow(elementClass.Get(), cursor.Get(),
                                   ElementRow{name, templateId, diagramId}, &oid),
                  S_OK);
      }
    }
  }

  void SetUpClass(const ClassSetup& setup) {
    ComPtr<ISchematicElementClass> elementClass =
        Child<ISchematicElementClass>(SchematicDataset::Registry::kElementClasses, setup.name);
    ASSERT_TRUE(elementClass);
    ComPtr<ISchematicObjectClass> query = elementClass.As<ISchematicObjectClass>();
    ASSERT_EQ(query->put_QuerySQLRequest(BString(setup.sql).Get()), S_OK);
    const Parameters parameters =
        setup.name == std::u16string_view(u"Depots")
            ? Parameters{{kContextDiagramName, true}}
            : Parameters{};
    ASSERT_EQ(query->putref_QueryParameters(MakeParameters(parameters).Get()), S_OK);
    ASSERT_EQ(query->put_QueryFieldIds(FieldIdsVariant({u"name"}).Get()), S_OK);
    ASSERT_EQ(query->putref_QueryDataSource(Find(u"CURRENTDS").Get()), S_OK);
    ASSERT_EQ(query->put_QueryEvaluationMode(setup.queryEvaluationMode), S_OK);
    if (setup.elementType == 1) {
      AddFieldAttribute(query.Get(), u"InitialXPosition", u"x");
      AddFieldAttribute(query.Get(), u"InitialYPosition", u"y");
    } else {
      AddFieldAttribute(query.Get(), u"OriginNode", u"from_station");
      AddFieldAttribute(query.Get(), u"ExtremityNode", u"to_station");
    }
    classes_.push_back(elementClass);
  }
  void AddFieldAttribute(ISchematicObjectClass* objectClass, const char16_t* name,
                         const char16_t* field) {
    AddFieldAttribute(objectClass, name, FieldIds{field});
  }
  void AddFieldAttribute(ISchematicObjectClass* objectClass, const char16_t* name,
                         const FieldIds& fields) {
    ComPtr<ISchematicAttribute> made;
    ASSERT_EQ(objectClass->CreateSchematicAttribute(
                  BString(name).Get(), KindUid(CLSID_SchematicAttributeField).Get(), made.Put()),
              S_OK);
    Variant names = FieldIdsVariant(fields);
    ASSERT_EQ(made.As<ISchematicAttributeField>()->put_FieldNames(names.Get()), S_OK);
    // Evaluated at every load, whatever its mode.
    ASSERT_EQ(made.As<ISchematicAttributeManagement>()->put_EvaluationMode(2), S_OK);
  }

  // The attribute of that name of the class at `classIndex` in kClasses.
  ComPtr<ISchematicAttribute> AttributeOf(size_t classIndex, const char16_t* name) {
    ComPtr<ISchematicAttribute> attribute;
    EXPECT_EQ(classes_[classIndex].As<ISchematicAttributeContainer>()->GetSchematicAttribute(
                  BString(name).Get(), VARIANT_FALSE, attribute.Put()),
              S_OK);
    return attribute;
  }

  ComPtr<IMireloDiagram> Open(ULONG mode, HRESULT expected = S_OK) {
    ComPtr<IMireloDiagram> diagram;
    EXPECT_EQ(network_.As<ISchematicDiagramClassImpl>()->GetMireloDiagram(
                  BString(u"D1").Get(), static_cast<LONG>(mode), diagram.Put()),
              expected)
        << com::Utf16ToUtf8(LastErrorDescription());
    return diagram;
  }
  Counts ElementCounts(IMireloDiagram* diagram) {
    Counts counts;
    ComPtr<IMireloNet> net = ComPtr<IMireloDiagram>(diagram).As<IMireloNet>();
    for (const ComPtr<ISchematicElementClass>& elementClass : classes_) {
      ComPtr<IEnumMireloElement> elements;
      net->GetElementsByClass(elementClass.Get(), elements.Put());
      LONG count = 0;
      ComPtr<IMireloElement> element;
      while (elements && elements->Next(element.Put()) == S_OK && element) ++count;
      counts.push_back(count);
    }
    return counts;
  }
  std::vector<IMireloElement*> ElementsOf(IMireloDiagram* diagram,
                                          ISchematicElementClass* elementClass) {
    std::vector<IMireloElement*> found;
    ComPtr<IEnumMireloElement> elements;
    EXPECT_EQ(ComPtr<IMireloDiagram>(diagram).As<IMireloNet>()->GetElementsByClass(
                  elementClass, elements.Put()),
              S_OK);
    ComPtr<IMireloElement> element;
    while (elements && elements->Next(element.Put()) == S_OK && element)
      found.push_back(element.Get());  // the diagram keeps them alive
    return found;
  }
  // The records of each class's feature class, in the order of kClasses.
  Counts RecordCounts(IMireloDiagram* diagram) {
    Counts counts;
    ComPtr<IMireloFeatureClassContainer> container =
        ComPtr<IMireloDiagram>(diagram).As<IMireloFeatureClassContainer>();
    for (const ComPtr<ISchematicElementClass>& elementClass : classes_) {
      ComPtr<IMireloFeatureClass> featureClass;
      LONG count = -1;
      if (container->GetFeatureClass(elementClass.Get(), featureClass.Put()) == S_OK) {
        ComPtr<ITable> table = featureClass.As<ITable>();
        if (table) table->RowCount(nullptr, &count);
      }
      counts.push_back(count);
    }
    return counts;
  }
  void Close(IMireloDiagram* diagram) {
    ASSERT_EQ(ComPtr<IMireloDiagram>(diagram).As<IMireloDiagramImpl>()->Detach(), S_OK);
  }
  void LockDiagram() {
    ComPtr<IStoredDiagramTable> table;
    network_.As<ISchematicDiagramClassImpl>()->get_StoredDiagramTable(table.Put());
    ASSERT_EQ(As<IStoredDiagramCreation>(table.Get())->PutLockStatus(diagramId_, 1), S_OK);
  }

  ComPtr<ISchematicDiagramClass> network_;
  std::vector<ComPtr<ISchematicElementClass>> classes_;
  LONG diagramId_ = -2;
};

struct ModeCase {
  ULONG mode;
  Counts editable;  // stations, lines, depots, yards
};

// Read-only, every class is made from its query in every mode but 2.
const Counts kReadOnlyCounts = {3, 2, 2, 4};

const ModeCase kModeCases[] = {
    {1, {3, 2, 1, 2}}, {2, {0, 0, 0, 0}}, {3, {0, 0, 0, 2}}, {4, {0, 0, 2, 0}},
    {5, {3, 2, 0, 0}}, {6, {0, 0, 0, 2}}, {7, {0, 0, 2, 0}}, {8, {3, 2, 0, 0}},
};

TEST_F(LoadModesTest, EachModeMakesTheElementsOfTheClassesItTakes) {
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    ComPtr<IMireloDiagram> diagram = Open(c.mode);
    ASSERT_TRUE(diagram);
    EXPECT_EQ(ElementCounts(diagram.Get()), c.editable);
    // Every class has its feature class, each element its record.
    const Counts records = RecordCounts(diagram.Get());
    EXPECT_EQ(records, c.editable);
    Close(diagram.Get());
  }
}

TEST_F(LoadModesTest, ClassSeenThroughAnotherPointerFindsTheSameElements) {
  ComPtr<IMireloDiagram> diagram = Open(1);
  ASSERT_TRUE(diagram);
  for (const ComPtr<ISchematicElementClass>& elementClass : classes_) {
    ComPtr<ISchematicElementClass> view(new ElementClassView(elementClass.Get()));
    ASSERT_NE(view.Get(), elementClass.Get());
    const std::vector<IMireloElement*> expected = ElementsOf(diagram.Get(), elementClass.Get());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ElementsOf(diagram.Get(), view.Get()), expected);
  }
  Close(diagram.Get());
}

TEST_F(LoadModesTest, ReadOnlyDiagramMakesEveryClassFromItsQuery) {
  LockDiagram();
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    ComPtr<IMireloDiagram> diagram = Open(c.mode);
    ASSERT_TRUE(diagram);
    const Counts expected = c.mode == 2 ? Counts{0, 0, 0, 0} : kReadOnlyCounts;
    EXPECT_EQ(ElementCounts(diagram.Get()), expected);
    // Their feature classes are filled from the elements made.
    EXPECT_EQ(RecordCounts(diagram.Get()), expected);
    Close(diagram.Get());
  }
}

TEST_F(LoadModesTest, ContextVariablesAreResetWhateverTheLoadGave) {
  ComPtr<ISchematicDatasetContext> context = As<ISchematicDatasetContext>(dataset_.Get());
  // Two rows of one name stop the load at the second.
  Execute(u"INSERT INTO stations VALUES ('A', 9, 9)");
  for (ULONG mode : {1u, 2u, 5u}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    ComPtr<IMireloDiagram> diagram = Open(mode, mode == 2 ? S_OK : SCH_E_ELEMENT_EXISTS);
    if (diagram) Close(diagram.Get());
    Variant value;
    EXPECT_NE(context->GetProperty(BString(kContextDiagramName).Get(), value.Put()), S_OK);
  }
}

// The class query's rows name their elements whatever the lengths of the
// names before them: each row's element takes its own name, whole.
TEST_F(LoadModesTest, EachRowNamesItsElementWhateverTheNamesBeforeIt) {
  const std::u16string names[] = {u"a station with a longer name than the others", u"D",
                                  u"a second station, its name longer again than the first", u"EF"};
  for (const std::u16string& name : names)
    Execute(u"INSERT INTO stations VALUES ('" + name + u"', 0, 0)");
  ComPtr<IMireloDiagram> diagram = Open(1);
  ASSERT_TRUE(diagram);
  std::vector<std::u16string> made;
  for (IMireloElement* station : ElementsOf(diagram.Get(), classes_[0].Get())) {
    BString name;
    ASSERT_EQ(station->get_Name(name.Put()), S_OK);
    made.emplace_back(name.View());
  }
  std::sort(made.begin(), made.end());
  std::vector<std::u16string> expected = {u"A", u"B", u"C"};
  expected.insert(expected.end(), std::begin(names), std::end(names));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(made, expected);
  Close(diagram.Get());
}

TEST_F(LoadModesTest, LinksReachTheirStationsThroughFieldAttributes) {
  ComPtr<IMireloDiagram> diagram = Open(1);
  ASSERT_TRUE(diagram);
  ComPtr<IMireloElement> line;
  ASSERT_EQ(diagram.As<IMireloNet>()->GetElementByName(2, BString(u"AB").Get(), line.Put()), S_OK);
  ComPtr<IMireloLinkBaseImpl> link = line.As<IMireloLinkBaseImpl>();
  ASSERT_TRUE(link);
  ComPtr<IMireloNode> origin, extremity;
  link->get_OriginNodeImpl(origin.Put());
  link->get_ExtremityNodeImpl(extremity.Put());
  ASSERT_TRUE(origin && extremity);
  BString from, to;
  origin.As<IMireloElement>()->get_Name(from.Put());
  extremity.As<IMireloElement>()->get_Name(to.Put());
  EXPECT_EQ(from.View(), u"A");
  EXPECT_EQ(to.View(), u"B");
  // The names read are kept on the link, each a copy of its own, and a later
  // read of the attribute answers the kept one.
  ComPtr<IMireloObjectImpl> kept = line.As<IMireloObjectImpl>();
  ComPtr<ISchematicAttributeContainer> attributes = classes_[1].As<ISchematicAttributeContainer>();
  for (const auto& [attribute, station] : {std::pair{u"OriginNode", u"A"}, {u"ExtremityNode", u"B"}}) {
    SCOPED_TRACE(com::Utf16ToUtf8(attribute));
    Variant first, second, read;
    ASSERT_EQ(kept->GetUserData(BString(attribute).Get(), first.Put()), S_OK);
    ASSERT_EQ(kept->GetUserData(BString(attribute).Get(), second.Put()), S_OK);
    ASSERT_EQ(first.Type(), VT_BSTR);
    EXPECT_EQ(std::u16string(first.Get().bstrVal), station);
    EXPECT_NE(first.Get().bstrVal, second.Get().bstrVal);
    ASSERT_EQ(kept->SetUserData(BString(attribute).Get(), Variant(u"Z").Get()), S_OK);
    ComPtr<ISchematicAttribute> field;
    ASSERT_EQ(attributes->GetSchematicAttribute(BString(attribute).Get(), VARIANT_FALSE,
                                                field.Put()),
              S_OK);
    ASSERT_EQ(field->GetValue(line.Get(), read.Put()), S_OK);
    EXPECT_EQ(read.Type(), VT_BSTR);
    EXPECT_EQ(std::u16string(read.Get().bstrVal), u"Z");
  }
  Close(diagram.Get());
}

// A field attribute reads an element through the element's own class, its
// query and its evaluation mode, whichever class the attribute belongs to; a
// removed element gives no value. The attributes are made after the load, so
// that no value of theirs is kept on the elements yet.
TEST_F(LoadModesTest, AFieldAttributeReadsAnElementThroughTheElementsOwnClass) {
  ComPtr<IMireloDiagram> diagram = Open(1);
  ASSERT_TRUE(diagram);
  ComPtr<IMireloNet> net = diagram.As<IMireloNet>();
  const auto probeOf = [&](size_t classIndex, const char16_t* name) {
    AddFieldAttribute(classes_[classIndex].As<ISchematicObjectClass>().Get(), name, u"y");
    return AttributeOf(classIndex, name);
  };
  const auto stationNamed = [&](const char16_t* name) {
    ComPtr<IMireloElement> station;
    EXPECT_EQ(net->GetElementByName(1, BString(name).Get(), station.Put()), S_OK);
    return station;
  };
  struct Case {
    const char* label;
    size_t attributeClass;  // in kClasses
    const char16_t* attribute;
    const char16_t* station;
    double y;
  };
  const Case cases[] = {
      {"of the station's own class", 0, u"OwnProbe", u"B", 4},
      {"of the depots' class", 2, u"DepotProbe", u"C", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Variant value;
    EXPECT_EQ(probeOf(c.attributeClass, c.attribute)->GetValue(stationNamed(c.station).Get(),
                                                               value.Put()),
              S_OK);
    ASSERT_EQ(value.ChangeType(VT_R8), S_OK);
    EXPECT_EQ(value.Get().dblVal, c.y);
  }
  ComPtr<IMireloElement> removed = stationNamed(u"A");
  ASSERT_EQ(removed.As<IMireloElementImpl>()->Remove(VARIANT_FALSE), S_OK);
  BString name;
  ASSERT_EQ(removed->get_Name(name.Put()), SCH_E_OBJECT_DELETED);
  Variant value;
  EXPECT_EQ(probeOf(0, u"RemovedProbe")->GetValue(removed.Get(), value.Put()), E_FAIL);
  EXPECT_EQ(value.Type(), VT_EMPTY);
  Close(diagram.Get());
}

// The reader that borrows a value (as a load reads positions and end nodes)
// lends what the element keeps for a field attribute, and only that: a
// stored-only attribute is read from the row every time, and a removed element
// answers its removal.
TEST_F(LoadModesTest, AFieldAttributeLendsTheValueItsElementKeeps) {
  ComPtr<IMireloDiagram> diagram = Open(1);
  ASSERT_TRUE(diagram);
  ComPtr<IMireloElement> station;
  ASSERT_EQ(diagram.As<IMireloNet>()->GetElementByName(1, BString(u"B").Get(), station.Put()),
            S_OK);
  MireloElement* const element = static_cast<MireloElement*>(station.Get());
  ComPtr<IMireloObjectImpl> kept = station.As<IMireloObjectImpl>();
  const BString position(u"InitialYPosition");
  const ComPtr<ISchematicAttribute> keptAttribute = AttributeOf(0, position.Get());
  double y = 0;
  ASSERT_EQ(element->GetAttributeValueAsDouble(keptAttribute.Get(), nullptr, &y), S_OK);
  EXPECT_EQ(y, 4);
  // The load kept the position on the element: what it keeps now is the answer.
  ASSERT_EQ(kept->SetUserData(position.Get(), Variant(9.0).Get()), S_OK);
  ASSERT_EQ(element->GetAttributeValueAsDouble(keptAttribute.Get(), nullptr, &y), S_OK);
  EXPECT_EQ(y, 9);

  AddFieldAttribute(classes_[0].As<ISchematicObjectClass>().Get(), u"StoredOnly", u"y");
  const ComPtr<ISchematicAttribute> storedOnly = AttributeOf(0, u"StoredOnly");
  ASSERT_EQ(storedOnly.As<ISchematicAttributeManagement>()->put_EvaluationMode(3), S_OK);
  ASSERT_EQ(kept->SetUserData(BString(u"StoredOnly").Get(), Variant(99.0).Get()), S_OK);
  ASSERT_EQ(element->GetAttributeValueAsDouble(storedOnly.Get(), nullptr, &y), S_OK);
  EXPECT_EQ(y, 4);

  // A deleted attribute answers its deletion, not the value the element
  // still keeps under its name.
  AddFieldAttribute(classes_[0].As<ISchematicObjectClass>().Get(), u"Deleted", u"y");
  const ComPtr<ISchematicAttribute> deleted = AttributeOf(0, u"Deleted");
  ASSERT_EQ(element->GetAttributeValueAsDouble(deleted.Get(), nullptr, &y), S_OK);
  Variant keptBeforeDeletion;
  ASSERT_EQ(kept->GetUserData(BString(u"Deleted").Get(), keptBeforeDeletion.Put()), S_OK);
  ASSERT_EQ(deleted->Delete(), S_OK);
  EXPECT_EQ(element->GetAttributeValueAsDouble(deleted.Get(), nullptr, &y), SCH_E_OBJECT_DELETED);

  ASSERT_EQ(station.As<IMireloElementImpl>()->Remove(VARIANT_FALSE), S_OK);
  EXPECT_EQ(element->GetAttributeValueAsDouble(keptAttribute.Get(), nullptr, &y), E_FAIL);
  Close(diagram.Get());
}

namespace {

// Requests of operator new still to pass before the one that fails; negative:
// none fails.
std::atomic<long> g_requestsBeforeFailure{-1};

void FailOneRequest(size_t) {
  const long left = g_requestsBeforeFailure.load();
  if (left < 0) return;
  g_requestsBeforeFailure = left - 1;
  if (left == 0) throw std::bad_alloc();
}

}  // namespace

// Memory running out at any one request of a read that computes a field
// attribute's value: a read that fails keeps nothing on the element, so the
// next read computes the value again; one that succeeds hands the value back
// whole, also when the value could not be kept.
TEST_F(LoadModesTest, AFieldAttributeKeepsNoValueItFailedToCompute) {
  // A joined text too long to fit in a string's own room.
  Execute(u"INSERT INTO stations VALUES ('a station whose name is not a short text', 7, 8)");
  ISchematicObjectClass* const stations = classes_[0].As<ISchematicObjectClass>().Get();
  const FieldIds joinedFields{u"y", u"name"};
  AddFieldAttribute(stations, u"Joined", joinedFields);
  ComPtr<IMireloDiagram> diagram = Open(1);
  ASSERT_TRUE(diagram);
  // Made after the load, it is kept on no element: keeping its value takes
  // memory of its own (the name it is kept under), which may run out too.
  AddFieldAttribute(stations, u"JoinedLater", joinedFields);
  ComPtr<IMireloElement> station;
  ASSERT_EQ(diagram.As<IMireloNet>()->GetElementByName(
                1, BString(u"a station whose name is not a short text").Get(), station.Put()),
            S_OK);
  MireloElement* const element = static_cast<MireloElement*>(station.Get());
  ComPtr<IMireloObjectImpl> kept = station.As<IMireloObjectImpl>();
  const struct {
    const char16_t* name;
    bool keepingCanFail;
  } cases[] = {{u"Joined", false}, {u"JoinedLater", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    const ComPtr<ISchematicAttribute> joined = AttributeOf(0, c.name);
    const BString key(c.name);
    // A first read, of the value computed again, readies what every later
    // read of the class's rows reuses.
    kept->RemoveUserData(key.Get());
    double value = 0;
    ASSERT_EQ(element->GetAttributeValueAsDouble(joined.Get(), nullptr, &value), S_OK);
    int failedReads = 0;
    int readsDespiteAFailure = 0;
    for (long request = 0;; ++request) {
      ASSERT_LT(request, 10000) << "every read ran out of memory";
      SCOPED_TRACE("request " + std::to_string(request) + " fails");
      kept->RemoveUserData(key.Get());
      value = 0;
      g_requestsBeforeFailure = request;
      test_support::WatchNew(FailOneRequest);
      const HRESULT hr = element->GetAttributeValueAsDouble(joined.Get(), nullptr, &value);
      test_support::WatchNew(nullptr);
      const bool failureMade = g_requestsBeforeFailure.exchange(-1) < 0;
      if (FAILED(hr)) {
        ++failedReads;
        EXPECT_EQ(hr, E_OUTOFMEMORY);
        Variant left;
        EXPECT_NE(kept->GetUserData(key.Get(), left.Put()), S_OK);
        continue;
      }
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(value, 8);
      if (!failureMade) break;
      ++readsDespiteAFailure;
    }
    // Some request of the computation itself had to fail.
    EXPECT_GT(failedReads, 0);
    if (c.keepingCanFail) {
      EXPECT_GT(readsDespiteAFailure, 0);
    }
  }
  Close(diagram.Get());
}

// The load keeps the template's default node class only while it makes its
// elements: the template's later choice is the diagram's answer, in the next
// load as well.
TEST_F(LoadModesTest, TheDefaultNodeClassIsTheTemplatesOwnOnceTheLoadEnds) {
  ComPtr<IMireloDiagram> diagram = Open(1);
  ASSERT_TRUE(diagram);
  ComPtr<IMireloDiagramImpl> impl = diagram.As<IMireloDiagramImpl>();
  auto answered = [&](ISchematicElementClass* expected) {
    ComPtr<ISchematicElementClass> nodeClass;
    EXPECT_EQ(impl->get_DefaultNodeClass(nodeClass.Put()), S_OK);
    EXPECT_TRUE(IsSameObject(nodeClass.Get(), expected));
  };
  answered(classes_[0].Get());
  ASSERT_EQ(network_->putref_DefaultSchematicNodeClass(classes_[2].Get()), S_OK);
  answered(classes_[2].Get());
  ASSERT_EQ(network_->putref_DefaultSchematicNodeClass(classes_[0].Get()), S_OK);
  ASSERT_EQ(diagram->Reload(), S_OK);
  ASSERT_EQ(network_->putref_DefaultSchematicNodeClass(classes_[3].Get()), S_OK);
  answered(classes_[3].Get());
  Close(diagram.Get());
}

TEST_F(LoadModesTest, FeatureHeldPastAReloadAnswersFailure) {
  ComPtr<IMireloDiagram> diagram = Open(1);
  ASSERT_TRUE(diagram);
  ComPtr<IMireloFeature> feature;
  ASSERT_EQ(diagram->GetFeatureByName(1, BString(u"A").Get(), feature.Put()), S_OK);
  BString name;
  ASSERT_EQ(feature->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"A");
  // The reload lets go of the element the feature stood for.
  ASSERT_EQ(diagram->Reload(), S_OK);
  BString after;
  EXPECT_EQ(feature->get_Name(after.Put()), E_FAIL);
  ComPtr<IMireloFeature> again;
  ASSERT_EQ(diagram->GetFeatureByName(1, BString(u"A").Get(), again.Put()), S_OK);
  EXPECT_NE(again.Get(), feature.Get());
  Close(diagram.Get());
}

TEST_F(LoadModesTest, StoredRowsReadMarkTheLayoutLoaded) {
  // Modes 3 and 6 make no element from a query (whose node positions would
  // count as a layout too): only the yards' stored rows can supply it.
  const std::pair<ULONG, bool> cases[] = {{2, false}, {3, true}, {6, true}};
  for (const auto& [mode, loaded] : cases) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    ComPtr<IMireloDiagram> diagram = Open(mode);
    ASSERT_TRUE(diagram);
    EXPECT_EQ(static_cast<MireloDiagram*>(diagram.Get())->IsLayoutLoaded(), loaded);
    Close(diagram.Get());
  }
}

TEST_F(LoadModesTest, ReloadMeetingTwoRowsOfOneNameStopsTheElementsAndAnswersSo) {
  ComPtr<IMireloDiagram> diagram = Open(1);
  ASSERT_TRUE(diagram);
  Execute(u"INSERT INTO stations VALUES ('A', 9, 9)");
  EXPECT_EQ(diagram.As<IMireloNetImpl>()->Reload(1), SCH_E_ELEMENT_EXISTS);
  // The passes stop at the stations: no line is made after them.
  const Counts counts = ElementCounts(diagram.Get());
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], 0);
  Close(diagram.Get());
}

TEST_F(LoadModesTest, ReadOnlyDiagramTakesNothingFromTheStoredRowsOfItsElements) {
  LockDiagram();
  ComPtr<IMireloDiagram> diagram = Open(1);
  ASSERT_TRUE(diagram);
  // Y1 has a stored row of this diagram; its record is a new one all the same.
  ComPtr<IMireloFeature> yard;
  ASSERT_EQ(diagram->GetFeatureByName(1, BString(u"Y1").Get(), yard.Put()), S_OK);
  LONG status = 0;
  ASSERT_EQ(yard->get_UpdateStatus(&status), S_OK);
  EXPECT_EQ(status, 1);
  Close(diagram.Get());
}

}  // namespace
}  // namespace orvo::testing
