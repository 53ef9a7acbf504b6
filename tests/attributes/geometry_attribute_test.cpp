// The geometry kind: its texts of both versions, the field it offers, and the
// coordinates it reads for real nodes from the geometry fields of their rows,
// held as objects or as blobs, sound, cut or of no known kind.
#include <gtest/gtest.h>

#include <limits>

#include "blob_values.h"
#include "classes/property_keys.h"
#include "framework/create_instance.h"
#include "host/geometry/interfaces.h"
#include "interfaces/error_codes.h"
#include "node_rows_fixture.h"

namespace orvo::testing {
namespace {

// Follows a geometry from a field of a node's row to a coordinate. NodeWith puts values into the
// row; an attribute asked through ValueFor reads the field it names, takes the centre of the
// geometry, and answers with its X or Y. What was read is kept on the node under the field name in
// capitals, so later attributes over that field do not go to the row again. Row values must
// therefore be in place before the first question, and cases with different shapes need different
// nodes. Two tests stand apart and check the parameter texts and the offered storage field.
constexpr LONG kShape = 19;        // SHAPE in a node's record
constexpr LONG kSecondField = 20;  // the record's attribute field, LENGTH

ComPtr<IPoint> NewPoint(double x, double y) {
  ComPtr<IPoint> point;
  EXPECT_EQ(QvCreateInstance(CLSID_Point, &point), S_OK);
  point->PutCoords(x, y);
  return point;
}

// A line from (0, 0) to (10, 0): its middle is (5, 0).
ComPtr<IGeometry> NewLine() {
  // The line is built through its point collection and handed on as a geometry, the form in which
  // tests save it or put it into a row.
  ComPtr<IPointCollection> line;
  EXPECT_EQ(QvCreateInstance(CLSID_Polyline, &line), S_OK);
  line->AddPoint(NewPoint(0, 0).Get(), -1);
  line->AddPoint(NewPoint(10, 0).Get(), -1);
  return line.As<IGeometry>();
}

// Takes the base interface, so points and lines end up in a variant in the same way.
Variant ObjectValue(IUnknown* object) {
  return Variant(object);
}

// An object that is no geometry, for rows that hold an object without any coordinates.
Variant PropertySetValue() {
  ComPtr<IPropertySet> set;
  EXPECT_EQ(orvo::NewPropertySet(&set), S_OK);
  return Variant(static_cast<IUnknown*>(set.Get()));
}

class GeometryAttributeTest : public NodeRowsTest {
 protected:
  // By default the attribute reads the X coordinate of SHAPE. Field and kind go in through the
  // setters, which accept kinds outside the known ones too; several tests depend on that.
  ComPtr<ISchematicAttributeGeometry> NewGeometry(std::u16string_view name,
                                                  std::u16string_view field = u"SHAPE",
                                                  LONG kind = GeometryCoordinateX) {
    ComPtr<ISchematicAttributeGeometry> made =
        NewKind<ISchematicAttributeGeometry>(Public(stations_), name,
                                             CLSID_SchematicAttributeGeometry);
    EXPECT_EQ(made->put_GeometryAttributeName(BString(field).Get()), S_OK);
    EXPECT_EQ(made->put_CoordinateKind(kind), S_OK);
    return made;
  }
  // Gives -1 for a value that is not a double. No test here expects a negative coordinate, so a
  // wrong type cannot pass for a right number, not even for 0.
  static double NumberOf(const Variant& value) {
    return value.Type() == VT_R8 ? value.Get().dblVal : -1;
  }
  // Tells whether the node holds user data under the key. What is kept is not looked at, so a read
  // that failed counts as well.
  static bool Keeps(IMireloElement* node, std::u16string_view key) {
    Variant kept;
    return ComPtr<IMireloElement>(node).As<IMireloObjectImpl>()->GetUserData(BString(key).Get(),
                                                                             kept.Put()) == S_OK;
  }
};

TEST_F(GeometryAttributeTest, TextsAreReadAsTheirVersionSaysAndWrittenInTheCurrentOne) {
  struct Case {
    SHORT version;  // 0: no version key
    std::u16string text;
    std::u16string name;
    LONG kind;
    std::u16string written;
  };
  // A text without a version is read like version 2, which needs exactly one "#": both "SHAPE" and
  // "SHAPE#1#2" are refused. Version 1 has a comma and a kind name that must match to the letter,
  // so another case or a trailing space is refused. In version 2 the number is not checked against
  // the known kinds, and "x" counts as 0 while its text is kept.
  const Case cases[] = {
      {2, u"SHAPE#1", u"SHAPE", 1, u"SHAPE#1"},
      {0, u"SHAPE#2", u"SHAPE", 2, u"SHAPE#2"},
      {1, u"SHAPE,orvoKpXCoordinate", u"SHAPE", 0, u"SHAPE#0"},
      {1, u"SHAPE,orvoKpYCoordinate", u"SHAPE", 1, u"SHAPE#1"},
      {1, u"SHAPE,orvoKpPointsCoordinates", u"SHAPE", 2, u"SHAPE#2"},
      // Refused: the field name is emptied, the kind stays.
      {1, u"SHAPE,orvoKpycoordinate", u"", 7, u"#7"},
      {1, u"SHAPE,ORVOKPXCOORDINATE", u"", 7, u"#7"},
      {1, u"SHAPE,orvoKpXCoordinate ", u"", 7, u"#7"},
      {1, u"SHAPE#1", u"", 7, u"#7"},
      {2, u"SHAPE", u"", 7, u"#7"},
      {2, u"SHAPE#1#2", u"", 7, u"#7"},
      {2, u"SHAPE#x", u"SHAPE", 0, u"SHAPE#x"},  // read as it stands
      {2, u"SHAPE#-1", u"SHAPE", -1, u"SHAPE#-1"},
      {2, u"SHAPE#3", u"SHAPE", 3, u"SHAPE#3"},
      {2, u"SHAPE#2147483647", u"SHAPE", 2147483647, u"SHAPE#2147483647"},
      // Newer: nothing of it is taken.
      {3, u"OTHER#1", u"BEFORE", 7, u"BEFORE#7"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.text) + " version " + std::to_string(c.version));
    // Starts from BEFORE and 7, which no accepted text contains, so a part that was set, emptied
    // or left alone can be told apart.
    ComPtr<ISchematicAttributeGeometry> attribute =
        NewGeometry(u"G" + std::u16string(1, u'a' + index++), u"BEFORE", 7);
    ComPtr<IPropertySet> parameters;
    ASSERT_EQ(orvo::NewPropertySet(&parameters), S_OK);
    // Version 0 leaves the key out altogether instead of storing a zero.
    if (c.version) SetKey(parameters.Get(), u"ParametersVersion", Variant(c.version).Get());
    SetKey(parameters.Get(), u"ParametersInitString", Variant(c.text).Get());
    // Refused and newer texts also return S_OK, so the outcome shows only in the name and the kind
    // read below.
    EXPECT_EQ(attribute.As<ISchematicAttributeImpl>()->SetParameters(parameters.Get()), S_OK);
    BString name;
    // A start value that no case expects, so a getter that wrote nothing would be noticed.
    LONG kind = -9;
    attribute->get_GeometryAttributeName(name.Put());
    attribute->get_CoordinateKind(&kind);
    EXPECT_EQ(name.View(), c.name);
    EXPECT_EQ(kind, c.kind);
    // Shows the change of version: a text read with its comma and kind name, such as
    // "SHAPE,orvoKpYCoordinate", is handed out as "SHAPE#1".
    const Variant written = GetKey(ParametersOf(attribute.Get()).Get(), u"ParametersInitString");
    EXPECT_EQ(com::View(written.Get().bstrVal), c.written);
  }
}

TEST_F(GeometryAttributeTest, AStoredCoordinateOffersAFieldOfItsKind) {
  struct Case {
    LONG kind;
    FieldType type;
  };
  // The host's default type is text.
  const Case cases[] = {{0, kFieldDouble}, {1, kFieldDouble}, {2, kFieldString},
                        {-1, kFieldString}, {3, kFieldString}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ComPtr<ISchematicAttributeGeometry> attribute =
        NewGeometry(u"X" + std::u16string(1, u'a' + index++), u"SHAPE", c.kind);
    ComPtr<ISchematicAttributeManagement> management =
        attribute.As<ISchematicAttributeManagement>();
    ComPtr<IField> field;
    ASSERT_EQ(management->get_StorageField(field.Put()), S_OK);
    // Without field storage the getter succeeds with a null field, so callers have to test the
    // pointer and not just the result.
    EXPECT_FALSE(field);
    ASSERT_EQ(management->put_StorageMode(AttributeStorageField), S_OK);
    ASSERT_EQ(management->get_StorageField(field.Put()), S_OK);
    ASSERT_TRUE(field);
    // Blob is a type no case expects, so a failed get_Type cannot look like a match.
    FieldType type = kFieldBlob;
    field->get_Type(&type);
    EXPECT_EQ(type, c.type);
  }
}

TEST_F(GeometryAttributeTest, AttributesOverDifferentFieldsReadTheirOwnGeometry) {
  ComPtr<ISchematicAttributeGeometry> x = NewGeometry(u"X", u"SHAPE", GeometryCoordinateX);
  // The field is named in mixed case and still found in the row; its key on the node below is in
  // capitals.
  ComPtr<ISchematicAttributeGeometry> y = NewGeometry(u"Y", u"Length", GeometryCoordinateY);
  ComPtr<IMireloElement> node =
      NodeWith(u"N1", {{kShape, ObjectValue(NewPoint(3, 4).Get())},
                       {kSecondField, BlobStream(SavedBytes(NewPoint(7, 8).Get()))}});
  // X comes from a geometry held as an object, Y from one held as a saved stream.
  EXPECT_EQ(NumberOf(ValueFor(x.Get(), node.Get())), 3);
  EXPECT_EQ(NumberOf(ValueFor(y.Get(), node.Get())), 8);
  // Each field has its own key. With a shared one, the second attribute would have taken 4 from
  // the point (3, 4) instead of 8.
  EXPECT_TRUE(Keeps(node.Get(), u"__IntAttrGeometrySHAPE"));
  EXPECT_TRUE(Keeps(node.Get(), u"__IntAttrGeometryLENGTH"));
}

TEST_F(GeometryAttributeTest, AttributesOverOneFieldShareOneRead) {
  // The two names differ only in case and must lead to the same key, or each attribute would read
  // the row for itself.
  ComPtr<ISchematicAttributeGeometry> x = NewGeometry(u"X", u"shape", GeometryCoordinateX);
  ComPtr<ISchematicAttributeGeometry> y = NewGeometry(u"Y", u"SHAPE", GeometryCoordinateY);
  ComPtr<IMireloElement> node = NodeWith(u"N1", {{kShape, ObjectValue(NewPoint(3, 4).Get())}});
  EXPECT_EQ(NumberOf(ValueFor(x.Get(), node.Get())), 3);
  // The row changes after the first read: the second attribute reads what was read.
  features_.back()->At(kShape) = ObjectValue(NewPoint(30, 40).Get());
  // 4 belongs to the first point; 40 would mean that the row was read a second time.
  EXPECT_EQ(NumberOf(ValueFor(y.Get(), node.Get())), 4);
}

TEST_F(GeometryAttributeTest, GeometriesHeldAsObjectsAndAsBlobsAlternateFreely) {
  ComPtr<ISchematicAttributeGeometry> x = NewGeometry(u"X");
  const std::vector<BYTE> line = SavedBytes(NewLine().Get());
  struct Case {
    Variant shape;
    double x;
  };
  // Each point's X is its own number, and the line gives the middle, (0 + 10) / 2 = 5, in every
  // form it is held in. The forms are mixed so that nothing left from reading one can pass
  // unnoticed into the next.
  const Case cases[] = {
      {ObjectValue(NewPoint(1, 0).Get()), 1},   {ByteArray(SavedBytes(NewPoint(2, 0).Get())), 2},
      {ObjectValue(NewPoint(3, 0).Get()), 3},   {BlobStream(SavedBytes(NewPoint(4, 0).Get())), 4},
      {BlobStream(line), 5},                    {ObjectValue(NewLine().Get()), 5},
      {ByteArray(line), 5},                     {ObjectValue(NewPoint(8, 0).Get()), 8},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    // A new node for each case, because the first geometry read stays with its node.
    ComPtr<IMireloElement> node =
        NodeWith(u"N" + std::u16string(1, u'a' + index++), {{kShape, c.shape}});
    EXPECT_EQ(NumberOf(ValueFor(x.Get(), node.Get())), c.x);
  }
}

TEST_F(GeometryAttributeTest, AnythingButAGeometryGivesTheDefaultOfTheKind) {
  const std::vector<BYTE> point = SavedBytes(NewPoint(3, 4).Get());
  // With no bytes the loop over the cuts below would add no case, and the test would pass without
  // trying them.
  ASSERT_FALSE(point.empty());
  // In turn: no value, a text, a number, bytes that are no saved geometry, and an object of
  // another kind.
  std::vector<Variant> shapes = {Variant(), Variant(u"3;4"), Variant(LONG{3}),
                                 ByteArray({1, 2, 3, 4, 5, 6, 7, 8}),
                                 PropertySetValue()};
  // The stream form cut at every byte, and with a byte too many.
  for (size_t size = 0; size < point.size(); ++size) {
    // The size stops one short of the whole, since the full stream is a sound point and would give
    // 3.
    shapes.push_back(BlobStream(std::vector<BYTE>(point.begin(), point.begin() + size)));
  }
  std::vector<BYTE> longer = point;
  // A sound point followed by one more byte is not accepted either: the bytes have to be used up
  // exactly.
  longer.push_back(0);
  shapes.push_back(ByteArray(longer));
  // An empty point has no centre.
  ComPtr<IPoint> empty;
  ASSERT_EQ(QvCreateInstance(CLSID_Point, &empty), S_OK);
  shapes.push_back(ObjectValue(empty.Get()));
  ComPtr<ISchematicAttributeGeometry> x = NewGeometry(u"X");
  // Both attributes look at the same node, so the list is answered from what the X attribute has
  // already read there.
  ComPtr<ISchematicAttributeGeometry> list =
      NewGeometry(u"List", u"SHAPE", GeometryCoordinatePointList);
  int index = 0;
  for (const Variant& shape : shapes) {
    SCOPED_TRACE(index);
    ComPtr<IMireloElement> node =
        NodeWith(u"N" + com::Utf8ToUtf16(std::to_string(index++)), {{kShape, shape}});
    // An unusable shape is no error for the caller: the question succeeds with the number 0.
    const Variant value = ValueFor(x.Get(), node.Get());
    EXPECT_EQ(value.Type(), VT_R8);
    EXPECT_EQ(NumberOf(value), 0);
    const Variant points = ValueFor(list.Get(), node.Get());
    // For the list kind the default is this text, not an empty value.
    EXPECT_EQ(com::View(points.Get().bstrVal), u"0;");
  }
}

TEST_F(GeometryAttributeTest, APointListIsAlwaysEmptyAndOtherKindsAreUnexpected) {
  ComPtr<IMireloElement> node = NodeWith(u"N1", {{kShape, ObjectValue(NewPoint(3, 4).Get())}});
  // A row without a shape, to set against the node that has one.
  ComPtr<IMireloElement> without = NodeWith(u"N2", {});
  // The attribute is a temporary; it lives to the end of this statement, long enough to be asked.
  const Variant points =
      ValueFor(NewGeometry(u"List", u"SHAPE", GeometryCoordinatePointList).Get(), node.Get());
  EXPECT_EQ(com::View(points.Get().bstrVal), u"0;");
  int index = 0;
  // Values just outside the known kinds 0 to 2 on either side, and the largest LONG.
  for (const LONG kind : {-1L, 3L, 2147483647L}) {
    SCOPED_TRACE(kind);
    ComPtr<ISchematicAttributeGeometry> other =
        NewGeometry(u"K" + std::u16string(1, u'a' + index++), u"SHAPE", kind);
    // The kind matters only once a geometry has been read: with one, an unknown kind fails;
    // without one, the same attribute succeeds with an empty value.
    ValueFor(other.Get(), node.Get(), E_UNEXPECTED);
    EXPECT_EQ(ValueFor(other.Get(), without.Get()).Type(), VT_EMPTY);
  }
}

TEST_F(GeometryAttributeTest, OnlyInMemoryObjectsAreTaken) {
  ComPtr<ISchematicAttributeGeometry> x = NewGeometry(u"X");
  // The row itself is handed over in place of a node. It holds a sound shape, so the refusal comes
  // from what the object is and not from its data.
  Held<RecordingFeature> feature = MakeRecordingFeature();
  feature->At(kShape) = ObjectValue(NewPoint(3, 4).Get());
  Variant value;
  EXPECT_EQ(x->GetValue(static_cast<IMireloFeature*>(feature.Get()), value.Put()), E_FAIL);
  EXPECT_EQ(x->GetValue(nullptr, value.Put()), E_FAIL);
  // After deletion the setter and the getter answer with the deleted code, although the test still
  // holds its reference.
  ASSERT_EQ(x->Delete(), S_OK);
  BString name;
  EXPECT_EQ(x->get_GeometryAttributeName(name.Put()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(x->put_CoordinateKind(1), SCH_E_OBJECT_DELETED);
}

TEST_F(GeometryAttributeTest, AFailedReadIsKeptSoTheFieldIsNotReadAgain) {
  ComPtr<IMireloElement> node = NodeWith(u"N1", {{kShape, ObjectValue(NewPoint(3, 4).Get())}});
  struct Case {
    std::u16string field;
    LONG kind;
  };
  // The row has no such field: each read fails, and what it gave is kept.
  const Case cases[] = {{u"NoSuchField", GeometryCoordinateX}, {u"NOSUCHFIELD", GeometryCoordinateY}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.field));
    ComPtr<ISchematicAttributeGeometry> attribute =
        NewGeometry(u"M" + std::u16string(1, u'a' + index++), c.field, c.kind);
    const Variant value = ValueFor(attribute.Get(), node.Get());
    // A missing field is answered like an unusable shape, with success and a 0 of type double.
    EXPECT_EQ(value.Type(), VT_R8);
    EXPECT_EQ(NumberOf(value), 0);
    EXPECT_TRUE(Keeps(node.Get(), u"__IntAttrGeometryNOSUCHFIELD"));
  }
  // Nobody asked for SHAPE, so it was not read along with the other field, though the row has it.
  EXPECT_FALSE(Keeps(node.Get(), u"__IntAttrGeometrySHAPE"));
}

}  // namespace
}  // namespace orvo::testing
