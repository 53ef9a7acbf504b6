// The fixture of the undo records' tests: a dataset file whose template "Net"
// has the stations A (1, 2), B (3, 4) and C (5, 6), the lines AB and BC and
// the pin P halfway along BC and the drawing W at (7, 8) made from their
// class queries, their element tables' shapes in one grid, the diagram D1
// opened in load mode 1 with the library's elements and feature classes, and
// the host's edit recorder.
// What the tests compare is the diagram's state: for each element, whether
// the diagram holds it, its own values, and the values of its feature record.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "classes/query_test_support.h"
#include "com/text.h"
#include "components/edit_interfaces.h"
#include "dataset/stored_dataset_fixture.h"
#include "frame/safe_array.h"
#include "framework/create_instance.h"
#include "host/geometry/interfaces.h"
#include "interfaces/class_ids.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/enumerators.h"
#include "interfaces/features.h"
#include "interfaces/table_layouts.h"
#include "storage/interfaces.h"
#include "support/classes/test_object_class.h"

namespace orvo::testing {

class UndoTest : public StoredDatasetFixture {
 protected:
  void SetUp() override {
    StoredDatasetFixture::SetUp();
    Execute(u"CREATE TABLE stations (name TEXT, x REAL, y REAL)");
    Execute(u"INSERT INTO stations VALUES ('A', 1, 2), ('B', 3, 4), ('C', 5, 6)");
    Execute(u"CREATE TABLE lines (name TEXT, from_station TEXT, to_station TEXT)");
    Execute(u"INSERT INTO lines VALUES ('AB', 'A', 'B'), ('BC', 'B', 'C')");
    Execute(u"CREATE TABLE pins (name TEXT, line TEXT, position REAL)");
    Execute(u"INSERT INTO pins VALUES ('P', 'BC', 0.5)");
    Execute(u"CREATE TABLE drawings (name TEXT, x REAL, y REAL)");
    Execute(u"INSERT INTO drawings VALUES ('W', 7, 8)");
    WriteStorageSide();
    Reopen();
    ASSERT_EQ(Object().EnsureLoaded(), S_OK);
    stations_ = QueriedClass(u"Stations", u"SELECT name, x, y FROM stations",
                             {{u"InitialXPosition", u"x"}, {u"InitialYPosition", u"y"}});
    lines_ = QueriedClass(u"Lines", u"SELECT name, from_station, to_station FROM lines",
                          {{u"OriginNode", u"from_station"}, {u"ExtremityNode", u"to_station"}});
    pins_ = QueriedClass(u"Pins", u"SELECT name, line, position FROM pins",
                         {{u"ReferenceLink", u"line"}, {u"RelativePosition", u"position"}});
    // Sublinks: made by the feature side, none from a query.
    pieces_ = Child<ISchematicElementClass>(SchematicDataset::Registry::kElementClasses, u"Pieces");
    ASSERT_TRUE(pieces_);
    drawings_ = QueriedClass(u"Drawings", u"SELECT name, x, y FROM drawings",
                             {{u"InitialXPosition", u"x"}, {u"InitialYPosition", u"y"}});
    network_ = Child<ISchematicDiagramClass>(SchematicDataset::Registry::kDiagramClasses, u"Net");
    ASSERT_TRUE(network_);
    ASSERT_EQ(network_->putref_DefaultSchematicNodeClass(stations_.Get()), S_OK);
    ASSERT_EQ(network_.As<ISchematicDiagramClassImpl>()->GetMireloDiagram(
                  BString(u"D1").Get(), 1, diagram_.Put()),
              S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    for (const char16_t* name : {u"A", u"B", u"C"}) Keep(1, name);
    for (const char16_t* name : {u"AB", u"BC"}) Keep(2, name);
    Keep(4, u"P");
    Keep(3, u"W");
    ASSERT_EQ(QvCreateInstance(CLSID_OperationRecorder, &recorder_), S_OK);
  }
  void TearDown() override {
    elements_.clear();
    recorder_ = nullptr;
    if (diagram_) diagram_.As<IMireloDiagramImpl>()->Detach();
    diagram_ = nullptr;
    stations_ = nullptr;
    lines_ = nullptr;
    pins_ = nullptr;
    pieces_ = nullptr;
    drawings_ = nullptr;
    network_ = nullptr;
    StoredDatasetFixture::TearDown();
  }

  // An element the tests follow, kept past its removal, with the object ID
  // of its feature record.
  struct Kept {
    LONG elementType = 0;
    std::u16string name;
    ComPtr<IMireloElement> element;
    LONG oid = -1;
  };

  // Follows the element of that type and name in the diagram.
  void Keep(LONG elementType, std::u16string_view name) {
    Kept kept{elementType, std::u16string(name), ElementNamed(elementType, name)};
    ASSERT_TRUE(kept.element) << com::Utf16ToUtf8(name);
    ComPtr<IMireloFeature> feature = FeatureOf(kept.element.Get());
    ASSERT_TRUE(feature) << com::Utf16ToUtf8(name);
    feature->get_OID(&kept.oid);
    elements_.push_back(std::move(kept));
  }
  // Follows an element that is not in the diagram yet.
  void KeepNew(LONG elementType, std::u16string_view name, ComPtr<IMireloElement> element,
               LONG oid) {
    elements_.push_back(Kept{elementType, std::u16string(name), std::move(element), oid});
  }
  ComPtr<IMireloElement> ElementNamed(LONG elementType, std::u16string_view name) {
    ComPtr<IMireloElement> found;
    diagram_.As<IMireloNet>()->GetElementByName(elementType, BString(name).Get(), found.Put());
    return found;
  }
  ComPtr<IMireloElement> Element(std::u16string_view name) {
    for (const Kept& kept : elements_)
      if (kept.name == name) return kept.element;
    return {};
  }
  static ComPtr<IMireloFeature> FeatureOf(IMireloElement* element) {
    ComPtr<IMireloFeature> feature;
    ComPtr<IMireloElement>(element).As<IMireloElementImpl>()->get_Feature(feature.Put());
    return feature;
  }
  ComPtr<IMireloFeatureClass> FeatureClassOf(ISchematicElementClass* elementClass) {
    ComPtr<IMireloFeatureClass> featureClass;
    diagram_.As<IMireloFeatureClassContainer>()->GetFeatureClass(elementClass,
                                                                 featureClass.Put());
    return featureClass;
  }
  ISchematicElementClass* ClassOf(LONG elementType) const {
    switch (elementType) {
      case 1:
        return stations_.Get();
      case 2:
        return lines_.Get();
      case 4:
        return pins_.Get();
      case 5:
        return pieces_.Get();
      case 3:
        return drawings_.Get();
      default:
        return nullptr;
    }
  }
  // The element classes of the template, in the order the state lists them.
  std::vector<ISchematicElementClass*> Classes() const {
    return {stations_.Get(), lines_.Get(), pins_.Get(), pieces_.Get(), drawings_.Get()};
  }

  // The edit session.
  void StartEdit() { ASSERT_EQ(Edit()->StartEdit(recorder_.Get()), S_OK); }
  void StopEdit() { ASSERT_EQ(Edit()->StopEdit(recorder_.Get(), VARIANT_TRUE), S_OK); }
  ComPtr<IMireloDiagramEdit> Edit() { return diagram_.As<IMireloDiagramEdit>(); }
  LONG UndoCount() {
    LONG count = -1;
    recorder_->get_UndoCount(&count);
    return count;
  }
  LONG RedoCount() {
    LONG count = -1;
    recorder_->get_RedoCount(&count);
    return count;
  }
  // Every record of the stack taken back, or brought again, latest first.
  void UndoAll() {
    while (UndoCount() > 0) ASSERT_EQ(recorder_->Undo(), S_OK);
  }
  void RedoAll() {
    while (RedoCount() > 0) ASSERT_EQ(recorder_->Redo(), S_OK);
  }

  // The diagram's state: its flag and the record count of each feature
  // class, then each element followed that the diagram holds or that has a
  // record (one gone with its record is as one that never came).
  std::string State() {
    VARIANT_BOOL flag = VARIANT_FALSE;
    diagram_->get_DiagramFlag(&flag);
    std::string state = "flag " + std::to_string(flag);
    for (ISchematicElementClass* elementClass : Classes()) {
      LONG records = -1;
      FeatureClassOf(elementClass).As<ITable>()->RowCount(nullptr, &records);
      state += ", records " + std::to_string(records);
    }
    state += "\n";
    for (const Kept& kept : elements_) {
      const std::string element = StateOf(kept);
      if (!element.empty()) state += element + "\n";
    }
    return state;
  }

  std::string StateOf(const Kept& kept) {
    std::string state = com::Utf16ToUtf8(kept.name) + ": ";
    ComPtr<IMireloElement> held = ElementNamed(kept.elementType, kept.name);
    if (!held || !kept.element || !IsSameObject(held.Get(), kept.element.Get())) {
      const std::string record = RecordOf(kept.elementType, kept.oid, nullptr);
      return record == "none" ? std::string() : state + "gone, record " + record;
    }
    ComPtr<IMireloElementImpl> element = kept.element.As<IMireloElementImpl>();
    ComPtr<IGeometry> geometry;
    element->get_Geometry(nullptr, geometry.Put());
    double rotation = 0;
    element->get_Rotation(&rotation);
    BString relation, tag;
    element->GetRelation(VARIANT_TRUE, relation.Put());
    element->GetRelation(VARIANT_FALSE, tag.Put());
    ComPtr<IPropertySet> values, extra;
    element->get_AttributeValues(values.Put());
    element->get_ExtraValues(extra.Put());
    ComPtr<IEnumMireloFeatureAssociation> associations;
    element->get_Associations(associations.Put());
    state += "shape " + GeometryText(geometry.Get()) + ", rotation " + Number(rotation) +
             ", relation '" + com::Utf16ToUtf8(relation.View()) + "' tag '" +
             com::Utf16ToUtf8(tag.View()) + "', values " + SetText(values.Get()) + ", extra " +
             SetText(extra.Get()) + ", associations " + ListText(associations.Get());
    if (ComPtr<IMireloNodeImpl> node = element.As<IMireloNodeImpl>()) {
      VARIANT_BOOL root = VARIANT_FALSE, end = VARIANT_FALSE;
      node->get_RootFlag(&root);
      node->get_EndFlag(&end);
      state += ", root " + std::to_string(root) + " end " + std::to_string(end);
    }
    if (ComPtr<IMireloLinkBaseImpl> link = element.As<IMireloLinkBaseImpl>()) {
      state += ", from " + EndText(link.Get(), true) + " to " + EndText(link.Get(), false);
    }
    if (ComPtr<IMireloNodeOnLinkImpl> pin = element.As<IMireloNodeOnLinkImpl>()) {
      double position = 0;
      VARIANT_BOOL relative = VARIANT_FALSE;
      pin->GetPosition(&position, &relative);
      ComPtr<IMireloLink> on;
      element.As<IMireloNodeOnLink>()->get_ReferenceLink(on.Put());
      BString name;
      if (ComPtr<IMireloElement> link = on.As<IMireloElement>()) link->get_Name(name.Put());
      state += ", on " + com::Utf16ToUtf8(name.View()) + " at " + Number(position) + " " +
               std::to_string(relative);
    }
    return state + ", record " + RecordOf(kept.elementType, kept.oid, kept.element.Get());
  }

  // The diagram saved, and the displayed rows of its element tables then,
  // each row's values in field order, the rows in object-ID order.
  std::string SavedRows() {
    EXPECT_EQ(diagram_->Save(nullptr), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
    std::string rows;
    for (ISchematicElementClass* elementClass : Classes()) {
      ComPtr<IStoredElementClass> stored;
      FeatureClassOf(elementClass).As<IMireloFeatureClassImpl>()->get_StoredElementClass(
          stored.Put());
      ComPtr<ITable> table;
      if (stored) stored->get_ElementTable(table.Put());
      ComPtr<ICursor> cursor;
      if (!table || FAILED(table->Search(nullptr, VARIANT_FALSE, cursor.Put()))) return "?";
      std::map<LONG, std::string> sorted;
      ComPtr<IRow> row;
      while (cursor->NextRow(row.Put()) == S_OK && row) {
        LONG oid = -1;
        row->get_OID(&oid);
        ComPtr<IFields> fields;
        row->get_Fields(fields.Put());
        LONG count = 0;
        if (fields) fields->get_FieldCount(&count);
        // No row is ever deleted: one marked not displayed stands for no
        // element of the diagram.
        Variant displayed;
        row->get_Value(element_row::kIsDisplayed, displayed.Put());
        if (displayed.Type() == VT_I4 && displayed.Get().lVal == 0) continue;
        std::string& text = sorted[oid];
        for (LONG index = 0; index < count; ++index) {
          Variant value;
          row->get_Value(index, value.Put());
          // The relation identifiers of a row the save inserted stay empty
          // until a store of every column group writes -2, the value of no
          // relation: both say the element has none.
          const bool relationId =
              index == element_row::kRelationObjectId || index == element_row::kRelationClassId;
          if (relationId && value.Type() == VT_I4 && value.Get().lVal == -2) value.Clear();
          text += " " + ValueText(value);
        }
      }
      for (const auto& [oid, text] : sorted) rows += std::to_string(oid) + ":" + text + "\n";
    }
    return rows;
  }

  // `change`, made in an edit session: after the session, undo and redo
  // through the recorder flip the diagram between its states before and
  // after the change, twice over.
  void ExpectUndoAndRedoFlip(const std::function<void()>& change) {
    const std::string before = State();
    ChangeInSession(change);
    const std::string after = State();
    ASSERT_NE(after, before);
    ASSERT_GT(UndoCount(), 0);
    for (int round = 0; round < 2; ++round) {
      UndoAll();
      EXPECT_EQ(State(), before) << "undo " << round;
      RedoAll();
      EXPECT_EQ(State(), after) << "redo " << round;
    }
  }
  // `change`, made in an edit session: the recorder's rollback after the
  // session gives back the diagram as it was before it.
  void ExpectRollbackGivesBack(const std::function<void()>& change) {
    const std::string before = State();
    ChangeInSession(change);
    ASSERT_EQ(recorder_->Rollback(), S_OK);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(UndoCount(), 0);
  }
  void ChangeInSession(const std::function<void()>& change) {
    StartEdit();
    ASSERT_NO_FATAL_FAILURE(change());
    StopEdit();
  }

  // Saves before and after `change`, made in an edit session, and after each
  // undo and redo of its records: each save leaves the rows as the save of
  // the same state did.
  void ExpectSavedRowsFollowUndoAndRedo(const std::function<void()>& change) {
    const std::string before = SavedRows();
    ChangeInSession(change);
    const std::string after = SavedRows();
    UndoAll();
    EXPECT_EQ(SavedRows(), before) << "after the undo";
    RedoAll();
    EXPECT_EQ(SavedRows(), after) << "after the redo";
  }

  // The values of the record of that object ID in the class's feature class,
  // and whether it stands for `element`.
  std::string RecordOf(LONG elementType, LONG oid, IMireloElement* element) {
    ComPtr<ITable> table = FeatureClassOf(ClassOf(elementType)).As<ITable>();
    ComPtr<IRow> row;
    if (!table || FAILED(table->GetRow(oid, row.Put())) || !row) return "none";
    ComPtr<IMireloElementImpl> bound;
    if (ComPtr<IMireloFeatureImpl> record = row.As<IMireloFeatureImpl>()) {
      record->get_Element(bound.Put());
    }
    std::string text = element && bound && IsSameObject(bound.Get(), element) ? "bound" : "unbound";
    ComPtr<IFields> fields;
    row->get_Fields(fields.Put());
    LONG count = 0;
    if (fields) fields->get_FieldCount(&count);
    for (LONG index = 0; index < count; ++index) {
      if (index == 14) continue;  // the element's pointer, compared above
      Variant value;
      row->get_Value(index, value.Put());
      text += " [" + std::to_string(index) + "] " + ValueText(value);
    }
    return text;
  }

  static std::string Number(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
  }
  static std::string GeometryText(IUnknown* object) {
    if (!object) return "none";
    ComPtr<IPoint> point;
    if (SUCCEEDED(QueryInterfaceAs(object, &point)) && point) {
      double x = 0, y = 0;
      point->QueryCoords(&x, &y);
      return "(" + Number(x) + " " + Number(y) + ")";
    }
    ComPtr<IPointCollection> points;
    if (FAILED(QueryInterfaceAs(object, &points)) || !points) return "object";
    LONG count = 0;
    points->get_PointCount(&count);
    std::string text = "[";
    for (LONG i = 0; i < count; ++i) {
      ComPtr<IPoint> vertex;
      points->get_Point(i, vertex.Put());
      text += GeometryText(vertex.Get());
    }
    return text + "]";
  }
  static std::string ValueText(const Variant& value) {
    if (value.Type() == VT_EMPTY || value.Type() == VT_NULL) return "-";
    if (value.Type() == VT_UNKNOWN) return GeometryText(value.Get().punkVal);
    Variant text(value);
    if (FAILED(text.ChangeType(VT_BSTR))) return "?";
    return com::Utf16ToUtf8(com::View(text.Get().bstrVal));
  }
  static std::string SetText(IPropertySet* set) {
    if (!set) return "none";
    Variant names, values;
    if (FAILED(set->GetAllProperties(names.Put(), values.Put()))) return "?";
    const SafeArray nameItems(names.Get(), VT_BSTR);
    const SafeArray valueItems(values.Get(), VT_VARIANT);
    std::map<std::string, std::string> sorted;
    for (LONG i = 0; i < std::min(nameItems.Count(), valueItems.Count()); ++i) {
      sorted[com::Utf16ToUtf8(com::View(nameItems.Elements<BSTR>()[i]))] =
          ValueText(Variant(valueItems.Elements<VARIANT>()[i]));
    }
    std::string text = "{";
    for (const auto& [name, item] : sorted) text += name + "=" + item + ";";
    return text + "}";
  }
  static std::string ListText(IEnumMireloFeatureAssociation* list) {
    if (!list) return "none";
    std::string text = "[";
    list->Reset();
    ComPtr<IMireloFeatureAssociation> entry;
    while (list->Next(entry.Put()) == S_OK && entry) {
      LONG source = 0, objectClass = 0, object = 0;
      entry->get_DataSourceID(&source);
      entry->get_ClassID(&objectClass);
      entry->get_ObjectID(&object);
      text += std::to_string(source) + "/" + std::to_string(objectClass) + "/" +
              std::to_string(object) + ";";
    }
    return text + "]";
  }
  static std::string EndText(IMireloLinkBaseImpl* link, bool origin) {
    ComPtr<IMireloNode> node;
    LONG port = 0;
    origin ? link->GetOriginImpl(node.Put(), &port) : link->GetExtremityImpl(node.Put(), &port);
    BString name;
    if (ComPtr<IMireloElement> element = node.As<IMireloElement>()) element->get_Name(name.Put());
    return com::Utf16ToUtf8(name.View()) + ":" + std::to_string(port);
  }

  ComPtr<IMireloDiagram> diagram_;
  ComPtr<IOperationRecorder> recorder_;
  ComPtr<ISchematicElementClass> stations_;
  ComPtr<ISchematicElementClass> lines_;
  ComPtr<ISchematicElementClass> pins_;
  ComPtr<ISchematicElementClass> pieces_;
  ComPtr<ISchematicElementClass> drawings_;
  std::vector<Kept> elements_;

 private:
  // The template, its two element classes and the stored diagram D1, written
  // by the storage side as a session before this one did.
  void WriteStorageSide() {
    ComPtr<ISchematicDBDataset> storage = Storage();
    ComPtr<IStoredDiagramTable> table = storage_test::CreateTemplateTable(storage.Get(), u"Net");
    ComPtr<IStoredDiagram> diagram;
    ASSERT_EQ(As<IStoredDiagramCreation>(table.Get())
                  ->CreateStoredDiagram(BString(u"D1").Get(), diagram.Put()),
              S_OK);
    // The shape fields stand in one grid, which a node made through the
    // feature side is projected into.
    ComPtr<IAffineCoordinateSystem> grid;
    ASSERT_EQ(QvCreateInstance(CLSID_AffineCoordinateSystem, &grid), S_OK);
    const double identity[] = {1, 0, 0, 0, 1, 0};
    ASSERT_EQ(grid->Define(BString(u"grid").Get(), identity), S_OK);
    for (const auto& [name, elementType] :
         {std::pair{u"Stations", 1}, {u"Lines", 2}, {u"Pins", 4}, {u"Pieces", 5},
          {u"Drawings", 3}}) {
      ComPtr<IStoredElementClass> elementClass = storage_test::CreateElementTable(
          storage.Get(), name, elementType, {}, grid.As<ISpatialReference>().Get());
      ASSERT_EQ(table->Associate(elementClass.Get()), S_OK);
    }
  }
  // The element class of that name, made from `sql` at every load with field
  // attributes (attribute name, field).
  ComPtr<ISchematicElementClass> QueriedClass(
      const char16_t* name, const char16_t* sql,
      std::initializer_list<std::pair<const char16_t*, const char16_t*>> attributes) {
    ComPtr<ISchematicElementClass> elementClass =
        Child<ISchematicElementClass>(SchematicDataset::Registry::kElementClasses, name);
    EXPECT_TRUE(elementClass);
    if (!elementClass) return elementClass;
    ComPtr<ISchematicObjectClass> query = elementClass.As<ISchematicObjectClass>();
    EXPECT_EQ(query->put_QuerySQLRequest(BString(sql).Get()), S_OK);
    EXPECT_EQ(query->put_QueryFieldIds(FieldIdsVariant({u"name"}).Get()), S_OK);
    EXPECT_EQ(query->putref_QueryDataSource(Find(u"CURRENTDS").Get()), S_OK);
    EXPECT_EQ(query->put_QueryEvaluationMode(2), S_OK);
    for (const auto& [attributeName, field] : attributes) {
      ComPtr<ISchematicAttribute> made;
      EXPECT_EQ(query->CreateSchematicAttribute(BString(attributeName).Get(),
                                                KindUid(CLSID_SchematicAttributeField).Get(),
                                                made.Put()),
                S_OK);
      EXPECT_EQ(made.As<ISchematicAttributeField>()->put_FieldNames(
                    FieldIdsVariant({std::u16string(field)}).Get()),
                S_OK);
      EXPECT_EQ(made.As<ISchematicAttributeManagement>()->put_EvaluationMode(2), S_OK);
    }
    return elementClass;
  }

  ComPtr<ISchematicDiagramClass> network_;
};

}  // namespace orvo::testing
