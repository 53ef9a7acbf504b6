// The fixture of the fill's tests: the feature fixture's dataset with a real
// stored side for its template "Network" (template 4) and two element classes,
// "Stations" (nodes, class 11, with an attribute field OWNER) and "Lines"
// (links, class 12), whose tables live in a SQLite workspace in memory; the
// stored diagram "S1" opened as a diagram; the library's feature kinds as the
// rows and FillElements as the elements of every class. "Pins" (nodes on links, class
// 13) and "Pieces" (sublinks, class 14) are there for the kinds that stand on
// links.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/feature_fixture.h"
#include "host/geometry/interfaces.h"
#include "storage/stored_values.h"
#include "support/features/fill_element.h"
#include "support/storage/storage_test_support.h"

namespace orvo::testing {

// What a test writes into a stored element row; what is not given stays NULL.
struct StoredRow {
  std::u16string name;
  bool displayed = true;
  double x = 0;                      // INITIALX (nodes) and the shape's x
  std::optional<double> rotation{};  // ROTATION (nodes)
  std::optional<std::u16string> owner{};
  ComPtr<IPropertySet> properties{};
  // Links and sublinks: the end names and ports.
  std::optional<std::u16string> from{};
  std::optional<std::u16string> to{};
  // Nodes on links and sublinks: the reference link; nodes on links: the position.
  std::optional<std::u16string> reference{};
  double position = 0;
  LONG fromPort = 0;
  LONG toPort = 0;
};

class FillTest : public FeatureTest {
 protected:
  static constexpr LONG kStationsId = 11;
  static constexpr LONG kLinesId = 12;
  static constexpr LONG kPinsId = 13;
  static constexpr LONG kPiecesId = 14;
  // The attribute field of the stations' table: the first after SHAPE.
  static constexpr LONG kOwnerField = 20;

  void SetUp() override {
    FeatureTest::SetUp();
    elements_.emplace();
    host_ = storage_test::CreateMemoryWorkspace();
    storedDataset_ =
        storage_test::CreateDataset(storage_test::SchematicWorkspaceOf(host_.Get()).Get(), u"Net");
    ComPtr<ISchematicDBDataset> stored = storage_test::StorageOf(storedDataset_.Get());
    templateTable_ = storage_test::CreateTemplateTable(stored.Get(), u"Network");
    storedStations_ = storage_test::CreateElementTable(
        stored.Get(), u"Stations", 1, {storage_test::MakeField(u"OWNER", kFieldString, 40)});
    storedLines_ = storage_test::CreateElementTable(stored.Get(), u"Lines", 2);
    storedPins_ = storage_test::CreateElementTable(stored.Get(), u"Pins", 4);
    storedPieces_ = storage_test::CreateElementTable(stored.Get(), u"Pieces", 5);
    storage_->diagramTables[4] = templateTable_;
    storage_->elementClasses[kStationsId] = storedStations_;
    storage_->elementClasses[kLinesId] = storedLines_;
    storage_->elementClasses[kPinsId] = storedPins_;
    storage_->elementClasses[kPiecesId] = storedPieces_;
    stations_ = NewElementClass(u"Stations", 1, kStationsId);
    lines_ = NewElementClass(u"Lines", 2, kLinesId);
    pins_ = NewElementClass(u"Pins", 4, kPinsId);
    pieces_ = NewElementClass(u"Pieces", 5, kPiecesId);

    storage_test::As<IObjectClass>(templateTable_.Get())->get_ObjectClassID(&templateId_);
    stored_ = OpenStored(u"S1", &diagramId_);
    ASSERT_TRUE(stored_);
  }
  void TearDown() override {
    // The scope goes before the fixture's own, in the order they came.
    elements_.reset();
    stored_ = nullptr;
    templateTable_ = nullptr;
    storedStations_ = nullptr;
    storedLines_ = nullptr;
    storedPins_ = nullptr;
    storedPieces_ = nullptr;
    storage_->diagramTables.clear();
    storage_->elementClasses.clear();
    storedDataset_ = nullptr;
    host_ = nullptr;
    FeatureTest::TearDown();
  }

  // A new stored diagram of the template, opened; its ID in `id`.
  ComPtr<IMireloDiagram> OpenStored(const char16_t* name, LONG* id) {
    ComPtr<IStoredDiagram> storedDiagram;
    EXPECT_EQ(storage_test::As<IStoredDiagramCreation>(templateTable_.Get())
                  ->CreateStoredDiagram(BString(name).Get(), storedDiagram.Put()),
              S_OK);
    if (storedDiagram) storedDiagram->get_ID(id);
    ServeStoredDiagram(name, storedDiagram.Get());
    return Open(name);
  }

  // Writes a row of the stored diagram "S1" (or of `diagramId`) into the
  // element table of the class; its object ID.
  LONG WriteStoredRow(IStoredElementClass* storedClass, const StoredRow& values,
                      std::optional<LONG> diagramId = std::nullopt) {
    ComPtr<ITable> table;
    storedClass->get_ElementTable(table.Put());
    ComPtr<IRowBuffer> buffer;
    EXPECT_EQ(table->CreateRowBuffer(buffer.Put()), S_OK);
    LONG elementType = 0;
    storedClass->get_ElementType(&elementType);
    buffer->put_Value(element_row::kSchematicTid, Variant(values.name).Get());
    buffer->put_Value(element_row::kDiagramClassId, Variant(templateId_).Get());
    buffer->put_Value(element_row::kDiagramObjectId, Variant(diagramId.value_or(diagramId_)).Get());
    buffer->put_Value(element_row::kIsInitial, Variant(LONG{0}).Get());
    buffer->put_Value(element_row::kIsDisplayed, Variant(LONG{values.displayed ? -1 : 0}).Get());
    if (values.properties) {
      VARIANT set;
      VariantInit(&set);
      set.vt = VT_UNKNOWN;
      set.punkVal = values.properties.Get();
      buffer->put_Value(element_row::kPropertySet, set);
    }
    const auto text = [&](LONG index, const std::optional<std::u16string>& value) {
      if (value) buffer->put_Value(index, Variant(*value).Get());
    };
    ComPtr<IFeatureBuffer> feature = storage_test::As<IFeatureBuffer>(buffer.Get());
    if (elementType == 1 || elementType == 4) {
      buffer->put_Value(15, Variant(elementType == 1 ? values.x : values.position).Get());
      if (elementType == 1) buffer->put_Value(16, Variant(1.0).Get());
      if (elementType == 4) text(16, values.reference);
      if (values.rotation) buffer->put_Value(17, Variant(*values.rotation).Get());
      if (values.owner) buffer->put_Value(kOwnerField, Variant(*values.owner).Get());
      feature->putref_Shape(Point(values.x, 1).Get());
    } else {
      text(15, values.from);
      text(16, values.to);
      buffer->put_Value(17, Variant(values.fromPort).Get());
      buffer->put_Value(18, Variant(values.toPort).Get());
      if (elementType == 5) text(20, values.reference);
      feature->putref_Shape(Line(3).Get());
    }
    ComPtr<ICursor> cursor;
    EXPECT_EQ(table->Insert(VARIANT_TRUE, cursor.Put()), S_OK);
    LONG oid = -1;
    EXPECT_EQ(cursor->InsertRow(buffer.Get(), &oid), S_OK);
    EXPECT_EQ(cursor->Flush(), S_OK);
    return oid;
  }
  // Runs SQL on the stored tables' workspace: `%t` stands for the element
  // table of the class.
  void RunSql(IStoredElementClass* storedClass, std::u16string sql) {
    ComPtr<ITable> table;
    storedClass->get_ElementTable(table.Put());
    BString name;
    storage_test::As<IDataset>(table.Get())->get_Name(name.Put());
    sql.replace(sql.find(u"%t"), 2, name.View());
    ASSERT_EQ(host_->ExecuteSQL(BString(sql).Get()), S_OK);
  }

  static ComPtr<IGeometry> Point(double x, double y) {
    ComPtr<IPoint> point;
    CoCreateInstance(CLSID_Point, nullptr, CLSCTX_INPROC_SERVER, IPoint::iid, point.PutVoid());
    point->PutCoords(x, y);
    return storage_test::As<IGeometry>(point.Get());
  }
  static ComPtr<IGeometry> Line(int points) {
    ComPtr<IPointCollection> line;
    CoCreateInstance(CLSID_Polyline, nullptr, CLSCTX_INPROC_SERVER, IPointCollection::iid,
                     line.PutVoid());
    for (int i = 0; i < points; ++i) {
      line->AddPoint(storage_test::As<IPoint>(Point(i, 0).Get()).Get(), kPointCollectionEnd);
    }
    return storage_test::As<IGeometry>(line.Get());
  }

  // The diagram's feature class of the element class, filled by `Load`.
  ComPtr<IMireloFeatureClassImpl> Loaded(IMireloDiagram* diagram, SchematicElementClass* klass,
                                         VARIANT_BOOL fromDiagram, VARIANT_BOOL readOnly,
                                         HRESULT expected = S_OK) {
    ComPtr<IMireloFeatureClassImpl> impl =
        FeatureClassOf(diagram, klass).As<IMireloFeatureClassImpl>();
    EXPECT_EQ(impl->Load(fromDiagram, readOnly), expected);
    return impl;
  }
  void SetLoadMode(IMireloDiagram* diagram, ULONG mode) {
    ASSERT_EQ(ComPtr<IMireloDiagram>(diagram).As<IMireloNetImpl>()->put_LoadMode(mode), S_OK);
  }
  // A new element of the class in the diagram, as its class makes it.
  ComPtr<IMireloElement> Make(IMireloDiagram* diagram, SchematicElementClass* klass,
                              std::u16string_view name) {
    ComPtr<IMireloElement> made;
    EXPECT_EQ(As<ISchematicElementClassImpl>(klass)->CreateMireloElement(BString(name).Get(),
                                                                         diagram, made.Put()),
              S_OK);
    return made;
  }
  static features_test::FillElement* Double(IMireloElement* element) {
    return static_cast<features_test::FillElement*>(static_cast<MireloElement*>(element));
  }

  // A property set of the values by name.
  static ComPtr<IPropertySet> SetOf(
      std::initializer_list<std::pair<const char16_t*, Variant>> values) {
    ComPtr<IPropertySet> set;
    EXPECT_EQ(storage::NewPropertySet(&set), S_OK);
    for (const auto& [name, value] : values)
      set->SetProperty(BString(name).Get(), value.Get());
    return set;
  }
  // The element's initial property of the name; empty when it has none.
  static Variant PropertyOf(IMireloElementImpl* element, const char16_t* name) {
    ComPtr<IPropertySet> set;
    ComPtr<IMireloElementImpl>(element).As<IMireloElement>()->get_InitialProperties(set.Put());
    Variant value;
    if (set) set->GetProperty(BString(name).Get(), value.Put());
    return value;
  }

  // The records of the class, in their order, with what the tests read of them.
  struct Record {
    LONG oid = -1;
    std::u16string name;
    ComPtr<IFeature> row;
    ComPtr<IMireloElementImpl> element;  // the one the record is bound to
    Variant At(LONG index) const {
      Variant value;
      row->get_Value(index, value.Put());
      return value;
    }
  };
  static std::vector<Record> Records(IUnknown* featureClass) {
    std::vector<Record> records;
    ComPtr<ICursor> cursor;
    EXPECT_EQ(storage_test::As<ITable>(featureClass)->Search(nullptr, VARIANT_FALSE, cursor.Put()),
              S_OK);
    ComPtr<IRow> row;
    while (cursor && cursor->NextRow(row.Put()) == S_OK && row) {
      Record record;
      row->get_OID(&record.oid);
      record.row = row.As<IFeature>();
      Variant name = record.At(element_row::kSchematicTid);
      if (name.Type() == VT_BSTR) record.name = name.Get().bstrVal;
      row.As<IMireloFeatureImpl>()->get_Element(record.element.Put());
      records.push_back(std::move(record));
    }
    return records;
  }
  static std::vector<std::u16string> NamesOf(const std::vector<Record>& records) {
    std::vector<std::u16string> names;
    for (const Record& record : records)
      names.push_back(record.name);
    return names;
  }
  static std::u16string ElementName(IMireloElementImpl* element) {
    BString name;
    if (element) ComPtr<IMireloElementImpl>(element).As<IMireloElement>()->get_Name(name.Put());
    return std::u16string(name.View());
  }
  static LONG IdOf(IMireloElementImpl* element) {
    LONG id = 0;
    element->get_ID(&id);
    return id;
  }

  SchematicElementClass* stations_ = nullptr;
  SchematicElementClass* lines_ = nullptr;
  SchematicElementClass* pins_ = nullptr;
  SchematicElementClass* pieces_ = nullptr;
  ComPtr<IStoredElementClass> storedStations_;
  ComPtr<IStoredElementClass> storedLines_;
  ComPtr<IStoredElementClass> storedPins_;
  ComPtr<IStoredElementClass> storedPieces_;
  ComPtr<IMireloDiagram> stored_;  // "S1", which has a stored diagram
  LONG templateId_ = 0;
  LONG diagramId_ = 0;
  ComPtr<IWorkspace> host_;
  ComPtr<ISchematicDataset> storedDataset_;
  ComPtr<IStoredDiagramTable> templateTable_;

 private:
  std::optional<features_test::ScopedFillElements> elements_;
};

}  // namespace orvo::testing
