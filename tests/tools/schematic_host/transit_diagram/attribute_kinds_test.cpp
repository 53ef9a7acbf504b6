// An element class of the main job's template with one attribute of each kind
// kept in a field: the first save of a diagram creates the class's element
// table in the network file with a field of each attribute, of the type its
// kind gives: the source table's field type for the kinds that copy one.
#include <gtest/gtest.h>

#include <string>

#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/attributes.h"
#include "interfaces/class_ids.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/diagram.h"
#include "interfaces/object_classes.h"
#include "network_file_fixture.h"
#include "storage/interfaces.h"
#include "transit_diagram.h"

namespace {

using namespace host::transit_diagram;

constexpr const char16_t* kDiagramName = u"Kinds";

// One row of the table below. It is used twice: to create the attribute before the save, and to
// look up its field afterwards.
struct KindCase {
  const char16_t* name;
  const CLSID* kind;
  // Gives the attribute what its kind needs; may be null.
  HRESULT (*configure)(ISchematicAttribute* attribute);
  FieldType fieldType;
  // The field's name: the attribute's, unless the kind takes another.
  const char16_t* fieldName = nullptr;
};

template <class I>
ComPtr<I> As(ISchematicAttribute* attribute) {
  return ComPtr<ISchematicAttribute>(attribute).As<I>();
}

// The field keeps the attribute's own name here, although its values and type come from LON;
// compare StaticLon, whose field is itself called LON.
HRESULT ReadLon(ISchematicAttribute* attribute) {
  return As<ISchematicAttributeAssociatedField>(attribute)->put_FieldName(BString(u"LON").Get());
}
HRESULT StaticLon(ISchematicAttribute* attribute) {
  return As<ISchematicAttributeStatic>(attribute)->put_FieldName(BString(u"LON").Get());
}
// Serves two rows of the table. Both name LAT as the field, yet only the attribute that is itself
// called LAT gets the double type; KindDynamic gets text.
HRESULT DynamicLat(ISchematicAttribute* attribute) {
  return As<ISchematicAttributeDynamic>(attribute)->put_FieldName(BString(u"LAT").Get());
}
// The constant's own type decides the field's: the number 2.5 asks for a double field, and the
// text in TextConstant for a string field.
HRESULT DoubleConstant(ISchematicAttribute* attribute) {
  return As<ISchematicAttributeConstant>(attribute)->put_ConstantValue(Variant(2.5).Get());
}
HRESULT TextConstant(ISchematicAttribute* attribute) {
  return As<ISchematicAttributeConstant>(attribute)->put_ConstantValue(Variant(u"Subway").Get());
}
// One coordinate is a number, so the field is a double; the point list asked for in ShapePoints is
// kept as text. The second call is made only if the first succeeded, and the first failure is what
// the caller sees.
HRESULT ShapeY(ISchematicAttribute* attribute) {
  ComPtr<ISchematicAttributeGeometry> geometry = As<ISchematicAttributeGeometry>(attribute);
  HRESULT hr = geometry->put_GeometryAttributeName(BString(u"SHAPE").Get());
  if (SUCCEEDED(hr)) hr = geometry->put_CoordinateKind(GeometryCoordinateY);
  return hr;
}
HRESULT ShapePoints(ISchematicAttribute* attribute) {
  ComPtr<ISchematicAttributeGeometry> geometry = As<ISchematicAttributeGeometry>(attribute);
  HRESULT hr = geometry->put_GeometryAttributeName(BString(u"SHAPE").Get());
  if (SUCCEEDED(hr)) hr = geometry->put_CoordinateKind(GeometryCoordinatePointList);
  return hr;
}

// Kinds without a configure function are created and stored just as they are, and all of those
// expect a text field. A new row needs no other change in the test, but its field name must differ
// from the others, or two rows would check the same field.
const KindCase kKinds[] = {
    {u"KindField", &CLSID_SchematicAttributeField, nullptr, kFieldString},
    {u"KindAssociatedField", &CLSID_SchematicAttributeAssociatedField, ReadLon, kFieldDouble},
    // A static attribute's field is named after the source field it copies.
    {u"KindStatic", &CLSID_SchematicAttributeStatic, StaticLon, kFieldDouble, u"LON"},
    // A dynamic attribute copies the source field of its own name, and makes
    // a text field when the source has none of that name.
    {u"LAT", &CLSID_SchematicAttributeDynamic, DynamicLat, kFieldDouble},
    {u"KindDynamic", &CLSID_SchematicAttributeDynamic, DynamicLat, kFieldString},
    {u"KindConstantNumber", &CLSID_SchematicAttributeConstant, DoubleConstant, kFieldDouble},
    {u"KindConstantText", &CLSID_SchematicAttributeConstant, TextConstant, kFieldString},
    {u"KindGeometryY", &CLSID_SchematicAttributeGeometry, ShapeY, kFieldDouble},
    {u"KindGeometryPoints", &CLSID_SchematicAttributeGeometry, ShapePoints, kFieldString},
    {u"KindProperty", &CLSID_SchematicAttributeProperty, nullptr, kFieldString},
    {u"KindFormatted", &CLSID_SchematicAttributeFormatted, nullptr, kFieldString},
    {u"KindQuery", &CLSID_SchematicAttributeQuery, nullptr, kFieldString},
    {u"KindFunction", &CLSID_SchematicAttributeFunction, nullptr, kFieldString},
    {u"KindScript", &CLSID_SchematicAttributeScript, nullptr, kFieldString},
};

class AttributeKindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Open reports through fatal assertions of its own, which would only return from Open; this
    // wrapper stops SetUp as well, before Workspace() is used.
    ASSERT_NO_FATAL_FAILURE(network_.Open("attribute_kinds", {30, 3}));
    bool created = false;
    ASSERT_EQ(PrepareTransitDataset(network_.Workspace(), kDiagramName, &dataset_, &template_,
                                    &created,
                                    {.stationX = true, .elements = TransitElements::kSavedOnceBuilt}),
              S_OK);
    stations_ = transit_diagram_test::ElementClassOf(dataset_.Get(), kStationClassName);
    ASSERT_TRUE(stations_);
  }
  // Lets go of the class, the template and the dataset before the network they were opened from is
  // closed. GoogleTest also calls this when SetUp failed partway, so some of the pointers may
  // still be null here.
  void TearDown() override {
    stations_ = nullptr;
    template_ = nullptr;
    dataset_ = nullptr;
    network_.Close();
  }

  // The assertions return from this function only: after a failure the test's loop still goes on
  // to the next kind, and the test then fails as a whole.
  void AddKind(const KindCase& kind) {
    // Copies each UTF-16 unit into one char, which is right only for ASCII names such as those in
    // the table. The trace names the kind in every failure below, which the line number alone
    // would not tell in a loop.
    SCOPED_TRACE(std::string(kind.name, kind.name + std::char_traits<char16_t>::length(kind.name)));
    ComPtr<ISchematicAttribute> attribute;
    ASSERT_EQ(CreateAttribute(stations_.As<ISchematicObjectClass>().Get(), kind.name, *kind.kind,
                              &attribute),
              S_OK);
    if (kind.configure) {
      ASSERT_EQ(kind.configure(attribute.Get()), S_OK);
    }
    ComPtr<ISchematicAttributeManagement> modes = attribute.As<ISchematicAttributeManagement>();
    ASSERT_TRUE(modes);
    // The mode is set to field storage for every kind, since the test looks for each attribute as
    // a field of the element table.
    ASSERT_EQ(modes->put_StorageMode(AttributeStorageField), S_OK);
  }

  // The fields of the stations' element table.
  ComPtr<IFields> ElementTableFields() {
    // Walks from the element class to its stored class, its table and that table's fields. The
    // results of the calls are not checked: a step that yields nothing leaves its pointer null,
    // the later steps are skipped, and the caller gets null, which the test asserts against.
    ComPtr<IStoredElementClass> stored;
    stations_.As<ISchematicElementClassImpl>()->get_StoredElementClass(stored.Put());
    ComPtr<ITable> table;
    if (stored) stored->get_ElementTable(table.Put());
    ComPtr<IFields> fields;
    if (table) table->get_Fields(fields.Put());
    return fields;
  }

  transit_diagram_test::NetworkFile network_;
  ComPtr<ISchematicDataset> dataset_;
  ComPtr<ISchematicDiagramClass> template_;
  ComPtr<ISchematicElementClass> stations_;
};

TEST_F(AttributeKindsTest, TheFirstSaveMakesAFieldOfEachKindOfItsType) {
  // The attributes are added between switching design mode on and off, and the schema is saved
  // before the mode is left, so the diagram opened next belongs to a class that already has them.
  ASSERT_EQ(dataset_->put_DesignMode(VARIANT_TRUE), S_OK);
  for (const KindCase& kind : kKinds) AddKind(kind);
  ASSERT_EQ(dataset_->SaveSchema(0, VARIANT_FALSE), S_OK);
  ASSERT_EQ(dataset_->put_DesignMode(VARIANT_FALSE), S_OK);

  ComPtr<IMireloDiagram> diagram;
  ASSERT_EQ(OpenTransitDiagram(template_.Get(), kDiagramName, &diagram, 4), S_OK);
  ASSERT_EQ(diagram->Save(nullptr), S_OK);
  ASSERT_EQ(diagram.As<IMireloDiagramImpl>()->Detach(), S_OK);

  // Fetched only now, after the save, because before it there is no element table to ask.
  ComPtr<IFields> fields = ElementTableFields();
  ASSERT_TRUE(fields);
  for (const KindCase& kind : kKinds) {
    SCOPED_TRACE(std::string(kind.name, kind.name + std::char_traits<char16_t>::length(kind.name)));
    LONG index = -1;
    // A row without a field name of its own is looked up by the attribute's: KindStatic is
    // searched as LON, KindConstantText as itself. The index starts at -1 and is checked
    // separately, so a lookup that succeeds without finding the field still fails the test.
    ASSERT_EQ(fields->FindField(BString(kind.fieldName ? kind.fieldName : kind.name).Get(), &index),
              S_OK);
    ASSERT_GE(index, 0);
    ComPtr<IField> field;
    ASSERT_EQ(fields->get_Field(index, field.Put()), S_OK);
    FieldType type{};
    ASSERT_EQ(field->get_Type(&type), S_OK);
    EXPECT_EQ(type, kind.fieldType);
  }
}

}  // namespace
