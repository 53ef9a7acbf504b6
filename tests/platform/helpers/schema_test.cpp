// Valid names, shape fields, spatial references, copies and consistency.
#include <gtest/gtest.h>

#include "components/data_source_provider.h"
#include "helpers/schema.h"
#include "storage/ids.h"
#include "support/storage/storage_test_support.h"

namespace storage_test {
namespace {

// Copies the answer out of the BString, so that callers compare plain strings. A failed call is
// only recorded by EXPECT_EQ: googletest's ASSERT macros need a function that returns void, and
// this one returns a string.
std::u16string ValidName(std::u16string_view name) {
  BString text(name);
  BString valid;
  EXPECT_EQ(MakeValidName(nullptr, text.Get(), valid.Put()), S_OK);
  return std::u16string(valid.View());
}

TEST(SchemaTest, MakeValidNameGivesPlainSqlNames) {
  struct Case {
    std::u16string name;
    std::u16string valid;
  };
  // The rows fix the rules one by one. A character that is no ASCII letter or digit turns into
  // "_": in "%s%n' x" the two "%", the quote and the blank do, which gives "_s_n__x". A leading
  // digit is kept behind an added "_", and that "_" counts towards the length limit, so "9" with
  // 200 "y" leaves room for kMaxCreationNameLength - 2 of them.
  const Case cases[] = {
      {u"Roads", u"Roads"},
      {u"%s%n' x", u"_s_n__x"},
      {u"1st line", u"_1st_line"},
      {u"Straße", u"Stra_e"},
      {u"a\"b;DROP", u"a_b_DROP"},
      {std::u16string(200, u'x'), std::u16string(orvo::kMaxCreationNameLength, u'x')},
      {u"9" + std::u16string(200, u'y'),
       u"_9" + std::u16string(orvo::kMaxCreationNameLength - 2, u'y')},
      // One character outside the basic plane is one "_", not one per unit.
      {u"a\U0001F30Ab", u"a_b"},
      {u"\U0001F30A\U0001F30A", u"__"},
      {std::u16string{u'a', char16_t{0xD800}, u'b'}, u"a_b"},  // a lone surrogate: one "_"
      // A zero inside the name is a character like others: the rest is kept.
      {std::u16string(u"a\0b", 3), u"a_b"},
  };
  for (const Case& c : cases) {
    const std::u16string valid = ValidName(c.name);
    EXPECT_EQ(valid, c.valid);
    // Ties the two functions together: what MakeValidName returns must also pass the check for
    // creation names.
    EXPECT_TRUE(orvo::IsValidCreationName(valid));
  }
  // An empty name is refused, not turned into a lone "_".
  BString empty(u"");
  BString valid;
  EXPECT_EQ(MakeValidName(nullptr, empty.Get(), valid.Put()), E_INVALIDARG);
}

TEST(SchemaTest, ClassNameWithFormatMarksQuoteAndBlankYieldsOneValidTable) {
  FakeSchematicDatasetClass datasetClass;
  ComPtr<IWorkspace> host = CreateMemoryWorkspace();
  ComPtr<ISchematicDBDataset> stored =
      StorageOf(CreateDataset(SchematicWorkspaceOf(host.Get()).Get(), u"Net").Get());
  // By the same rules this becomes "Pipes__s_n__main_", without a format mark, quote or blank left
  // in it.
  const std::u16string valid = ValidName(u"Pipes %s%n 'main'");
  ComPtr<IStoredElementClass> created =
      CreateElementTable(stored.Get(), valid, orvoSchematicLinkType);
  ASSERT_TRUE(created);
  // One element class gives two host tables, which share the valid name and differ in their
  // prefix.
  EXPECT_TRUE(HostTableExists(host.Get(), u"SCH1E_" + valid));
  EXPECT_TRUE(HostTableExists(host.Get(), u"SCH1A_" + valid));
  ComPtr<IEnumDataset> datasets;
  ASSERT_EQ(host->get_Datasets(kDatasetAny, datasets.Put()), S_OK);
  // Counts by the fragment "Pipes" and not by the full names, so a further table made under
  // another spelling of the class name would raise the count above 2.
  int perClassTables = 0;
  ComPtr<IDataset> dataset;
  while (datasets->Next(dataset.Put()) == S_OK) {
    BString name;
    dataset->get_Name(name.Put());
    if (name.View().find(u"Pipes") != std::u16string_view::npos) ++perClassTables;
  }
  EXPECT_EQ(perClassTables, 2);
}

TEST(SchemaTest, ShapeFieldsAreMadeForPointsPolylinesAndPolygonsOnly) {
  // Made once and shared by the loop below, because the check there is on the pointer: the
  // geometry definition must hand back this very object, not an equal copy.
  ComPtr<ISpatialReference> reference;
  ASSERT_EQ(CoCreateInstance(CLSID_UnknownCoordinateSystem, nullptr, CLSCTX_INPROC_SERVER,
                             ISpatialReference::iid, reference.PutVoid()),
            S_OK);
  for (LONG type : {orvoGeometryPoint, orvoGeometryPolyline, orvoGeometryPolygon}) {
    ComPtr<IField> field;
    ASSERT_EQ(BuildShapeField(type, reference.Get(), nullptr, field.Put()), S_OK);
    ComPtr<IGeometryDef> definition;
    ASSERT_EQ(field->get_GeometryDef(definition.Put()), S_OK);
    LONG read = 0;
    definition->get_GeometryType(&read);
    EXPECT_EQ(read, type);
    ComPtr<ISpatialReference> held;
    definition->get_SpatialReference(held.Put());
    EXPECT_EQ(held.Get(), reference.Get());
    BString name;
    field->get_Name(name.Put());
    EXPECT_EQ(name.View(), u"SHAPE");
  }
  // Other type values are refused and leave the out pointer empty, so a caller never holds a
  // half-built field.
  for (LONG type : {0, 2, 5}) {
    ComPtr<IField> field;
    EXPECT_EQ(BuildShapeField(type, nullptr, nullptr, field.Put()), E_INVALIDARG);
    EXPECT_FALSE(field);
  }
}

TEST(SchemaTest, CopiesAreNewObjectsEqualToTheirSource) {
  ComPtr<ISpatialReference> reference;
  ASSERT_EQ(CoCreateInstance(CLSID_UnknownCoordinateSystem, nullptr, CLSCTX_INPROC_SERVER,
                             ISpatialReference::iid, reference.PutVoid()),
            S_OK);
  ComPtr<ISpatialReference> adapted;
  ASSERT_EQ(ConstructSpatialReference(reference.Get(), nullptr, adapted.Put()), S_OK);
  ASSERT_TRUE(adapted);
  // Both halves matter: a different pointer shows that a new object was made, and IsEqual shows
  // that it carries the same content. `equal` starts as false, so a comparison that writes nothing
  // cannot pass.
  EXPECT_NE(adapted.Get(), reference.Get());
  VARIANT_BOOL equal = VARIANT_FALSE;
  As<IClone>(adapted.Get())->IsEqual(As<IClone>(reference.Get()).Get(), &equal);
  EXPECT_EQ(equal, VARIANT_TRUE);
  // A null source is no error here. The call succeeds and leaves null in `adapted`, which still
  // held the copy from above.
  EXPECT_EQ(ConstructSpatialReference(nullptr, nullptr, adapted.Put()), S_OK);
  EXPECT_FALSE(adapted);

  // An object without IClone is copied through its stream form.
  TempDirectory directory;
  // Declared after the directory, so this reference to the workspace is dropped before the
  // directory object is destroyed.
  ComPtr<IWorkspace> workspace = CreateFileWorkspace(directory.File("copy.db"));
  ComPtr<ISchematicConnection> connection;
  ASSERT_EQ(components::MakeDataSourceProvider(workspace.Get(), connection.Put()), S_OK);
  ComPtr<ISchematicConnection> copy;
  ASSERT_EQ(CloneObject(connection.Get(), ISchematicConnection::iid, copy.PutVoid()), S_OK);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.Get(), connection.Get());
  // Unlike ConstructSpatialReference, CloneObject refuses a null source.
  EXPECT_EQ(CloneObject(nullptr, IUnknown::iid, copy.PutVoid()), E_INVALIDARG);
}

TEST(SchemaTest, ElementTypesTakeTheirGeometryTypesOnly) {
  struct Case {
    LONG elementType;
    LONG geometryType;
    bool fits;
  };
  // Nodes take points and polygons, links and sublinks take polylines, drawings take polygons, and
  // nodes on links take points. The last two rows cover the null geometry type and an element
  // type, 9, that is none of those above; both must give false.
  const Case cases[] = {
      {orvoSchematicNodeType, orvoGeometryPoint, true},
      {orvoSchematicNodeType, orvoGeometryPolygon, true},
      {orvoSchematicNodeType, orvoGeometryPolyline, false},
      {orvoSchematicLinkType, orvoGeometryPolyline, true},
      {orvoSchematicLinkType, orvoGeometryPoint, false},
      {orvoSchematicDrawingType, orvoGeometryPolygon, true},
      {orvoSchematicDrawingType, orvoGeometryPoint, false},
      {orvoSchematicNodeOnLinkType, orvoGeometryPoint, true},
      {orvoSchematicNodeOnLinkType, orvoGeometryPolygon, false},
      {orvoSchematicSubLinkType, orvoGeometryPolyline, true},
      {orvoSchematicNodeType, orvoGeometryNull, false},
      {9, orvoGeometryPoint, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VerifyConsistency(c.elementType, c.geometryType), c.fits)
        << c.elementType << " " << c.geometryType;
  }
  ComPtr<IUnknown> copy;
  EXPECT_FALSE(CloneLayer(nullptr, copy.Put()));
  EXPECT_FALSE(CloneRenderer(nullptr, copy.Put()));
}

}  // namespace
}  // namespace storage_test
