// The element class's operations as a schema object: what marks the dataset,
// its geometry type and shape field, its parent, its source object class, its
// builder properties and the names of its tables.
#include <gtest/gtest.h>

#include <functional>

#include "classes/library_class_fixture.h"
#include "com/com_object.h"
#include "com/safearray.h"
#include "helpers/schema.h"
#include "interfaces/element_types.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

// A property set that cannot be copied: it answers no cloning interface.
class UncopyableSet final : public com::Object<UncopyableSet, IPropertySet> {
 public:
  // Reading fails as well as writing, so copying the properties one by one is no way round the
  // missing cloning interface.
  HRESULT SetProperty(BSTR, VARIANT) override { return E_NOTIMPL; }
  HRESULT GetProperty(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT RemoveProperty(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Count(LONG*) override { return E_NOTIMPL; }
  HRESULT GetAllProperties(VARIANT*, VARIANT*) override { return E_NOTIMPL; }
};

// The static helpers turn getters with output pointers into plain values, so that a test can
// compare them in one line.
class ElementClassOperationsTest : public LibraryClassTest {
 protected:
  ComPtr<ISchematicElementClassImpl> Impl(SchematicElementClass* elementClass) {
    return As<ISchematicElementClassImpl>(elementClass);
  }
  // Starts at -1, which is no expected type, so a getter that writes nothing fails the caller's
  // comparison too.
  static LONG GeometryTypeOf(ISchematicElementClass* elementClass) {
    LONG type = -1;
    EXPECT_EQ(elementClass->get_GeometryType(&type), S_OK);
    return type;
  }
  // Each call builds a new field, so tests may rename or change one without touching another.
  static ComPtr<IField> ShapeField(LONG geometryType) {
    ComPtr<IField> field;
    EXPECT_EQ(BuildShapeField(geometryType, nullptr, nullptr, field.Put()), S_OK);
    return field;
  }
  // Gives -1 for a null field or one without a geometry definition. The conditions run left to
  // right, so neither null is ever called through.
  static LONG FieldGeometryType(IField* field) {
    ComPtr<IGeometryDef> definition;
    LONG type = -1;
    if (field && SUCCEEDED(field->get_GeometryDef(definition.Put())) && definition) {
      definition->get_GeometryType(&type);
    }
    return type;
  }
};

TEST_F(ElementClassOperationsTest, OnlyTheSettersThatSaySoMarkTheDataset) {
  struct Case {
    const char* name;
    // Takes two classes because the parent case needs a second one; the other cases ignore it.
    std::function<HRESULT(SchematicElementClass*, SchematicElementClass*)> change;
    bool marks;
  };
  // Three setters mark the dataset and five do not. Fields and property sets built inside a lambda
  // live until the setter returns, so passing their raw pointers is enough.
  const Case cases[] = {
      {"parent", [](auto* c, auto* other) { return c->putref_Parent(other); }, true},
      {"shape field",
       [](auto* c, auto*) { return c->putref_ShapeField(ShapeField(orvoGeometryPoint).Get()); },
       true},
      {"source class", [](auto* c, auto*) { return c->putref_AssociatedDataSource(nullptr, 7); },
       true},
      {"relation manager",
       [](auto* c, auto*) { return c->putref_RelationManagerCLSID(KindUid(CLSID_SchematicAttributeField).Get()); },
       false},
      {"geometry type", [](auto* c, auto*) { return c->put_GeometryType(orvoGeometryPolygon); },
       false},
      {"builder properties",
       [](auto* c, auto*) { return c->putref_BuilderProperties(NewPropertySet().Get()); }, false},
      {"stored source class", [](auto* c, auto*) { return c->SetAssociatedObjectClass(3, 4); },
       false},
      {"disconnected name",
       [](auto* c, auto*) { return c->put_DisconnectedAssociatedClassName(BString(u"Old").Get()); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchematicElementClass* stations = NewElementClass(u"Stations", orvoSchematicNodeType);
    SchematicElementClass* other = NewElementClass(u"Other", orvoSchematicNodeType);
    // Reading the mark also resets it. This call discards whatever creating the two classes left,
    // so the one after the change sees that change alone.
    TakeModified();
    EXPECT_EQ(c.change(stations, other), S_OK);
    EXPECT_EQ(TakeModified(), c.marks);
    // Both classes leave before the next round, which makes new ones under the same names.
    Impl(stations)->Terminate();
    Impl(other)->Terminate();
  }
}

TEST_F(ElementClassOperationsTest, AClassNotStoredTakesItsGeometryTypeFromItsElementType) {
  struct Case {
    LONG elementType;
    bool containerMark;
    LONG geometryType;
  };
  // Links and sublinks give a polyline, nodes and nodes on links a point, drawings a polygon. A
  // node class turns from point to polygon once the container mark is found.
  const Case cases[] = {
      {orvoSchematicLinkType, false, orvoGeometryPolyline},
      {orvoSchematicSubLinkType, false, orvoGeometryPolyline},
      {orvoSchematicNodeOnLinkType, false, orvoGeometryPoint},
      {orvoSchematicNodeType, false, orvoGeometryPoint},
      {orvoSchematicNodeType, true, orvoGeometryPolygon},
      {orvoSchematicDrawingType, false, orvoGeometryPolygon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.elementType) + (c.containerMark ? " with container" : ""));
    // The parent shares the element type, since a parent of another type is refused.
    SchematicElementClass* parent = NewElementClass(u"Parent", c.elementType);
    SchematicElementClass* klass = NewElementClass(u"Class", c.elementType);
    ASSERT_EQ(klass->putref_Parent(parent), S_OK);
    // The mark counts on a parent too.
    if (c.containerMark) {
      // Added to the parent alone, and after the link is made, so the class can find it only by
      // looking up its ancestors at the time of asking.
      AddAttribute(parent, u"ContainerMark", AttributeStorageNone, AttributeEvaluationOnDemand);
    }
    // No type was ever set on the class, so the answer is worked out from its element type and the
    // mark.
    EXPECT_EQ(GeometryTypeOf(klass), c.geometryType);
    // The child goes before the parent it refers to.
    Impl(klass)->Terminate();
    Impl(parent)->Terminate();
  }
}

TEST_F(ElementClassOperationsTest, OnlyAClassNotStoredChangesItsShapes) {
  SchematicElementClass* fresh = NewElementClass(u"Fresh", orvoSchematicNodeType);
  // The third argument gives this class the ID 12, which makes it count as stored; the fresh one
  // has none.
  SchematicElementClass* stored = NewElementClass(u"Stored", orvoSchematicNodeType, 12);
  EXPECT_EQ(fresh->put_GeometryType(orvoGeometryPolygon), S_OK);
  EXPECT_EQ(GeometryTypeOf(fresh), orvoGeometryPolygon);
  // A node class may be a polygon but not a polyline. The refusal leaves the polygon set before in
  // place.
  EXPECT_EQ(fresh->put_GeometryType(orvoGeometryPolyline), E_FAIL);
  EXPECT_EQ(GeometryTypeOf(fresh), orvoGeometryPolygon);
  // S_FALSE is a success code that SUCCEEDED lets through, so the exact value is compared and the
  // type is read again to show that nothing changed.
  EXPECT_EQ(stored->put_GeometryType(orvoGeometryPolygon), S_FALSE);
  EXPECT_EQ(GeometryTypeOf(stored), orvoGeometryPoint);
  EXPECT_EQ(stored->putref_ShapeField(ShapeField(orvoGeometryPoint).Get()), S_FALSE);
  ComPtr<IField> none;
  // The ignored setter has stored nothing: the getter succeeds and gives null.
  EXPECT_EQ(stored->get_ShapeField(none.Put()), S_OK);
  EXPECT_FALSE(none);
}

TEST_F(ElementClassOperationsTest, TheShapeFieldIsACopyNamedShapeOfATypeTheClassCanHave) {
  struct Case {
    LONG elementType;
    LONG given;
    LONG kept;
  };
  // A type the class can have is kept as given. For one it cannot have, the type that belongs to
  // the element type replaces it: a point given to a link class becomes a polyline.
  const Case cases[] = {
      {orvoSchematicNodeType, orvoGeometryPolygon, orvoGeometryPolygon},
      // A polyline suits no node: the node's own type is taken.
      {orvoSchematicNodeType, orvoGeometryPolyline, orvoGeometryPoint},
      {orvoSchematicLinkType, orvoGeometryPoint, orvoGeometryPolyline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.elementType) + " given " + std::to_string(c.given));
    SchematicElementClass* klass = NewElementClass(u"Class", c.elementType);
    ComPtr<IField> given = ShapeField(c.given);
    // Any name other than SHAPE will do here, so that the renaming of the copy can be seen.
    ASSERT_EQ(given.As<IFieldEdit>()->put_Name(BString(u"Outline").Get()), S_OK);
    ASSERT_EQ(klass->putref_ShapeField(given.Get()), S_OK);
    // Renaming the given field after the call must not reach the one the class keeps.
    ASSERT_EQ(given.As<IFieldEdit>()->put_Name(BString(u"Changed later").Get()), S_OK);
    ComPtr<IField> kept;
    ASSERT_EQ(klass->get_ShapeField(kept.Put()), S_OK);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept.Get(), given.Get());
    BString name;
    kept->get_Name(name.Put());
    EXPECT_EQ(name.View(), u"SHAPE");
    EXPECT_EQ(FieldGeometryType(kept.Get()), c.kept);
    // Setting the shape field also settles the class's own geometry type, and the two must agree.
    EXPECT_EQ(GeometryTypeOf(klass), c.kept);
    // Null lets go of it.
    EXPECT_EQ(klass->putref_ShapeField(nullptr), S_OK);
    // Emptied first, so that a pointer left from the earlier call cannot be mistaken for a new
    // answer.
    kept = nullptr;
    EXPECT_EQ(klass->get_ShapeField(kept.Put()), S_OK);
    EXPECT_FALSE(kept);
    Impl(klass)->Terminate();
  }
}

TEST_F(ElementClassOperationsTest, AParentHasTheClasssElementTypeAndIsNoDescendant) {
  SchematicElementClass* stations = NewElementClass(u"Stations", orvoSchematicNodeType);
  SchematicElementClass* substations = NewElementClass(u"Substations", orvoSchematicNodeType);
  SchematicElementClass* lines = NewElementClass(u"Lines", orvoSchematicLinkType);
  // Puts Substations below Stations, which makes the second case a circle.
  ASSERT_EQ(substations->putref_Parent(stations), S_OK);
  struct Case {
    SchematicElementClass* klass;
    SchematicElementClass* parent;
    HRESULT expected;
  };
  // The order matters. The first case fails on the element type, the second on descent and the
  // third because a class cannot be its own parent; only then does the last one undo the link made
  // above.
  const Case cases[] = {
      {stations, lines, SCH_E_INVALID_PARENT},
      {stations, substations, SCH_E_INVALID_PARENT},
      {stations, stations, SCH_E_INVALID_PARENT},
      {substations, nullptr, S_OK},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.klass->putref_Parent(c.parent ? Public(c.parent) : nullptr), c.expected);
  }
  ComPtr<ISchematicElementClass> parent;
  EXPECT_EQ(substations->get_Parent(parent.Put()), S_OK);
  EXPECT_FALSE(parent);
  // None of the three refusals may leave Stations with a parent.
  EXPECT_EQ(stations->get_Parent(parent.Put()), S_OK);
  EXPECT_FALSE(parent);
}

TEST_F(ElementClassOperationsTest, ALinkClassReservesItsPredefinedNamesThenTheFiveFields) {
  SchematicElementClass* lines = NewElementClass(u"Lines", orvoSchematicLinkType);
  Variant names;
  ASSERT_EQ(lines->get_ReservedAttributeNames(names.Put()), S_OK);
  ASSERT_EQ(names.Type(), VT_ARRAY | VT_BSTR);
  std::vector<std::u16string> read;
  // At -1 the loop below does not run if the bound cannot be read. The bound is inclusive: ten
  // names give 9.
  LONG upper = -1;
  SafeArrayGetUBound(names.Get().parray, 1, &upper);
  for (LONG at = 0; at <= upper; ++at) {
    BString name;
    // SafeArrayGetElement hands back a copy of the string that the caller must free, which the
    // BString does.
    SafeArrayGetElement(names.Get().parray, &at, name.Put());
    read.emplace_back(name.View());
  }
  // Compares order as well as content: the link type's five predefined names come first, then the
  // five fields.
  EXPECT_EQ(read, (std::vector<std::u16string>{u"ExtremityNode", u"ExtremityPortNumber",
                                               u"OriginNode", u"OriginPortNumber",
                                               u"InitialListPoints", u"FOID", u"FCN", u"FDSN",
                                               u"PEN", u"PTN"}));
}

TEST_F(ElementClassOperationsTest, TheSourceClassChangesOnlyWhenItDiffers) {
  SchematicElementClass* lines = NewElementClass(u"Lines", orvoSchematicLinkType);
  TestDataSource* first = NewDataSource(u"First");
  TestDataSource* second = NewDataSource(u"Second");
  ASSERT_TRUE(first && second);
  // The ID -2 marks a source not yet stored. Both get the same one, so that IDs alone cannot tell
  // them apart.
  first->SetId(-2);
  second->SetId(-2);
  struct Step {
    const char* name;
    ISchematicDataSource* dataSource;
    LONG objectClassId;
    LONG dataSourceId;
    bool marks;
  };
  // The steps build on each other, as they all act on one class. Without a source, class 7 reads
  // as ID 0 and class 0 as -2. Going from no source to `first`, and from `first` to `second`,
  // leaves the ID at -2 yet marks the dataset, so the source object itself is compared.
  const Step steps[] = {
      {"own workspace", nullptr, 7, 0, true},
      {"same again", nullptr, 7, 0, false},
      {"no class", nullptr, 0, -2, true},
      {"a source not stored", first, 0, -2, true},
      {"the same source", first, 0, -2, false},
      // Not stored either, so also of ID -2: another source all the same.
      {"another source not stored", second, 0, -2, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    TakeModified();
    EXPECT_EQ(lines->putref_AssociatedDataSource(step.dataSource, step.objectClassId), S_OK);
    EXPECT_EQ(TakeModified(), step.marks);
    // Starts at -3, because 0 and -2 are both real answers here.
    LONG id = -3;
    EXPECT_EQ(lines->get_AssociatedDataSourceID(&id), S_OK);
    EXPECT_EQ(id, step.dataSourceId);
    if (step.dataSource) {
      ComPtr<ISchematicDataSource> held;
      EXPECT_EQ(lines->get_AssociatedDataSource(held.Put()), S_OK);
      EXPECT_TRUE(IsSameObject(held.Get(), step.dataSource));
    }
  }
  // Once stored, the pending source tells its ID.
  second->SetId(5);
  // The ID is read from the held source at each call, so it turns from -2 to 5 without the setter
  // being called again.
  LONG id = -3;
  EXPECT_EQ(lines->get_AssociatedDataSourceID(&id), S_OK);
  EXPECT_EQ(id, 5);
}

TEST_F(ElementClassOperationsTest, BuilderPropertiesAreACopyGivenOutItself) {
  SchematicElementClass* lines = NewElementClass(u"Lines", orvoSchematicLinkType);
  ComPtr<ISchematicElementClassImpl> impl = Impl(lines);
  ComPtr<IPropertySet> given = NewPropertySet({{u"STANDARDBUILDER", Variant(LONG{1})}});
  ASSERT_EQ(impl->putref_BuilderProperties(given.Get()), S_OK);
  // Changes the caller's set after handing it over; the class's copy must still say 1.
  ASSERT_EQ(given->SetProperty(BString(u"STANDARDBUILDER").Get(), Variant(LONG{2}).Get()), S_OK);
  ComPtr<IPropertySet> kept;
  ASSERT_EQ(impl->get_BuilderProperties(kept.Put()), S_OK);
  ASSERT_TRUE(kept);
  EXPECT_EQ(KeyOf(kept.Get(), u"STANDARDBUILDER").Get().lVal, 1);
  // What it gives out is its own set.
  ASSERT_EQ(kept->SetProperty(BString(u"STANDARDBUILDER").Get(), Variant(LONG{3}).Get()), S_OK);
  ComPtr<IPropertySet> again;
  ASSERT_EQ(impl->get_BuilderProperties(again.Put()), S_OK);
  // The 3 written through `kept` is seen through a second getter call, so the getter does not
  // copy.
  EXPECT_EQ(KeyOf(again.Get(), u"STANDARDBUILDER").Get().lVal, 3);
  // A set that cannot be copied is refused, and the one before stays.
  ComPtr<UncopyableSet> uncopyable;
  ASSERT_EQ(com::MakeObject(&uncopyable), S_OK);
  EXPECT_TRUE(FAILED(impl->putref_BuilderProperties(uncopyable.Get())));
  again = nullptr;
  ASSERT_EQ(impl->get_BuilderProperties(again.Put()), S_OK);
  // The same pointer as before shows that the failed call replaced nothing, not even with an equal
  // set.
  EXPECT_EQ(again.Get(), kept.Get());
  // Null clears them.
  EXPECT_EQ(impl->putref_BuilderProperties(nullptr), S_OK);
  again = nullptr;
  EXPECT_EQ(impl->get_BuilderProperties(again.Put()), S_OK);
  EXPECT_FALSE(again);
}

TEST_F(ElementClassOperationsTest, TableNamesComeFromTheCreationNameOrTheStoredClass) {
  SchematicElementClass* stations = NewElementClass(u"Stations", orvoSchematicNodeType);
  ComPtr<ISchematicElementClassImpl> impl = Impl(stations);
  BString elements, associations;
  // Neither a creation name nor a stored class.
  EXPECT_EQ(impl->get_ElementTableName(elements.Put()), E_FAIL);
  // Both names need the same source, so both fail while there is none.
  EXPECT_EQ(impl->get_AssociationTableName(associations.Put()), E_FAIL);
  ASSERT_EQ(As<ISchematicObjectClassImpl>(stations)->put_CreationName(BString(u"STATIONS").Get()),
            S_OK);
  EXPECT_EQ(impl->get_ElementTableName(elements.Put()), S_OK);
  EXPECT_EQ(impl->get_AssociationTableName(associations.Put()), S_OK);
  const std::u16string number = com::Utf8ToUtf16(std::to_string(storage_->id));
  // The storage's ID stands between the prefix and a letter that tells the tables apart. With ID 5
  // the names are SCH5E_STATIONS and SCH5A_STATIONS.
  EXPECT_EQ(elements.View(), u"SCH" + number + u"E_STATIONS");
  EXPECT_EQ(associations.View(), u"SCH" + number + u"A_STATIONS");
}

TEST_F(ElementClassOperationsTest, AClassUsedByNoTemplateListsNone) {
  SchematicElementClass* stations = NewElementClass(u"Stations", orvoSchematicNodeType);
  ComPtr<IEnumSchematicDiagramClass> templates;
  // No templates means an empty enumeration, not a null one, so callers can use it without a
  // check.
  ASSERT_EQ(stations->get_SchematicDiagramClasses(templates.Put()), S_OK);
  ASSERT_TRUE(templates);
  // Starts at -1, so the 0 must have been written by get_Count.
  LONG count = -1;
  templates->get_Count(&count);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace orvo::testing
