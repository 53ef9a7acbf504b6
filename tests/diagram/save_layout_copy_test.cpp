// The copy of a diagram's layout onto another diagram of the same stored
// elements, on stored-row and feature doubles: which pairs are taken, and
// what goes over for each kind; and a node on link's position copied between
// two stored diagrams of the library's elements.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagram/diagram_fixture.h"
#include "diagram/undo_fixture.h"
#include "framework/create_instance.h"
#include "host/geometry/interfaces.h"
#include "support/dataset/interface_stubs.h"

namespace orvo::testing {
namespace {

using Journal = std::vector<std::string>;

// A stored element class that tells only its element type.
class TypedStoredClass final : public Unknown, public StubOf<TypedStoredClass, IStoredElementClass> {
 public:
  explicit TypedStoredClass(LONG elementType) : elementType_(elementType) {}
  HRESULT get_ElementType(LONG* elementType) override {
    *elementType = elementType_;
    return S_OK;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IStoredElementClass>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  LONG elementType_;
};

// A stored element row: its class's element type, its name and its source object.
class StoredRow final : public Unknown,
                        public Delegating<StoredRow, IStoredElement>,
                        public Delegating<StoredRow, IStoredElementInfo>,
                        public Delegating<StoredRow, IStoredElementIdentity> {
 public:
  StoredRow(LONG elementType, std::u16string_view name, LONG sourceClass, LONG sourceId)
      : name_(name), sourceClass_(sourceClass), sourceId_(sourceId) {
    storedClass_.Attach(static_cast<IStoredElementClass*>(new TypedStoredClass(elementType)));
  }
  // IStoredElement (IStoredElementInfo's get_Name serves both)
  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
  HRESULT get_Value(LONG, VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
  HRESULT get_OID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_StoredDiagram(IStoredDiagram**) override { return E_NOTIMPL; }
  HRESULT get_PropertySet(IPropertySet**) override { return E_NOTIMPL; }
  // IStoredElementInfo
  HRESULT get_StoredElementClass(IStoredElementClass** storedClass) override {
    return storedClass_.CopyTo(storedClass);
  }
  // IStoredElementIdentity
  HRESULT GetSourceObject(LONG* classId, LONG* objectId) override {
    *classId = sourceClass_;
    *objectId = sourceId_;
    return S_OK;
  }
  HRESULT get_DataSourceID(LONG* id) override {
    *id = 0;
    return S_OK;
  }
  HRESULT get_ObjectID(LONG* id) override {
    *id = sourceId_;
    return S_OK;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IStoredElement, IStoredElementInfo, IStoredElementIdentity>(this, riid, out)) {
      return S_OK;
    }
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  BString name_;
  LONG sourceClass_;
  LONG sourceId_;
  ComPtr<IStoredElementClass> storedClass_;
};

// A feature that journals the layout it is given: its shape's geometry type,
// a node on link's position and its rotation.
class LayoutFeature final : public Unknown,
                            public StubOf<LayoutFeature, IMireloFeature>,
                            public Delegating<LayoutFeature, IMireloFeatureNodeOnLinkGeometry>,
                            public Delegating<LayoutFeature, IMireloFeatureRotation> {
 public:
  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  LayoutFeature(LONG geometryType, double position, double rotation)
      : position_(position), rotation_(rotation) {
    const CLSID& kind = geometryType == kGeometryPoint ? CLSID_Point : CLSID_Polyline;
    QvCreateInstance(kind, &shape_, CLSCTX_INPROC_SERVER);
  }
  Journal journal;

  HRESULT get_Shape(IGeometry** shape) override { return shape_.CopyTo(shape); }
  HRESULT putref_Shape(IGeometry* shape) override {
    LONG type = 0;
    shape->get_GeometryType(&type);
    journal.push_back("shape " + std::to_string(type));
    return S_OK;
  }
  HRESULT get_Point(IUnknown*, IPoint**) override { return E_NOTIMPL; }
  HRESULT get_InitialPoint(IUnknown*, IPoint**) override { return E_NOTIMPL; }
  HRESULT GetPosition(IUnknown*, VARIANT_BOOL, double* position) override {
    *position = position_;
    return S_OK;
  }
  HRESULT PutPosition(IUnknown* context, VARIANT_BOOL relative, double position) override {
    std::ostringstream call;
    call << "position " << (context ? "context " : "") << relative << " " << position;
    journal.push_back(call.str());
    return S_OK;
  }
  HRESULT QueryBoundingBox(IUnknown*, double*, double*, double*, double*) override {
    return E_NOTIMPL;
  }
  HRESULT get_Rotation(double* rotation) override {
    *rotation = rotation_;
    return S_OK;
  }
  HRESULT put_Rotation(double rotation) override {
    std::ostringstream call;
    call << "rotation " << rotation;
    journal.push_back(call.str());
    return S_OK;
  }
  HRESULT get_InitialRotation(double* rotation) override { return get_Rotation(rotation); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeature, IMireloFeatureNodeOnLinkGeometry, IMireloFeatureRotation>(
            this, riid, out)) {
      return S_OK;
    }
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  ComPtr<IGeometry> shape_;
  double position_;
  double rotation_;
};

// One element on each side, of one source object.
struct Pair {
  const char16_t* name;
  LONG sourceType;
  LONG sourceGeometry;
  LONG targetType;
  LONG targetGeometry;
  Journal copied;  // what the target's feature is given
};

class LayoutCopyTest : public DiagramTest {
 protected:
  // An element of the type in `diagram`'s net with a layout feature, and its
  // stored row in `stored`, of the source object (sourceClass, sourceId).
  ComPtr<LayoutFeature> Place(IMireloNetImpl* net, LoadableStoredDiagram* stored, LONG elementType,
                              std::u16string_view name, LONG sourceId, LONG geometryType,
                              double position, double rotation, LONG sourceClass = 30) {
    HRESULT hr = S_OK;
    elements_.push_back(MakeKindElement(net, elementType, name, &hr));
    EXPECT_EQ(hr, S_OK);
    ComPtr<LayoutFeature> feature;
    feature.Attach(new LayoutFeature(geometryType, position, rotation));
    EXPECT_EQ(elements_.back().As<IMireloElementImpl>()->putref_Feature(
                  static_cast<IMireloFeature*>(feature.Get())),
              S_OK);
    ComPtr<IStoredElement> row;
    row.Attach(static_cast<IStoredElement*>(new StoredRow(elementType, name, sourceClass, sourceId)));
    stored->storedElements.push_back(row);
    return feature;
  }
  void SetUp() override {
    DiagramTest::SetUp();
    storedD2_ = AddStoredDiagram(u"D2", 43);
  }
  void TearDown() override {
    elements_.clear();
    // The template's table of stored diagrams outlives the test's doubles.
    storedD1_->storedElements.clear();
    storedD2_->storedElements.clear();
    storedD2_ = nullptr;
    DiagramTest::TearDown();
  }

  ComPtr<LoadableStoredDiagram> storedD2_;
  std::vector<ComPtr<IMireloElement>> elements_;
};

TEST_F(LayoutCopyTest, PairsOfOneSourceObjectTakeShapePositionAndRotationByKind) {
  const Pair pairs[] = {
      {u"node-drawing", 1, kGeometryPoint, 3, kGeometryPoint, {"shape 1", "rotation 30"}},
      {u"drawing-node", 3, kGeometryPoint, 1, kGeometryPoint, {"shape 1", "rotation 30"}},
      // A shape of another geometry type is not put; the rotation is.
      {u"node-drawing-polyline", 1, kGeometryPoint, 3, kGeometryPolyline, {"rotation 30"}},
      {u"link-link", 2, kGeometryPolyline, 2, kGeometryPolyline, {"shape 3", "rotation 30"}},
      {u"pin-pin", 4, kGeometryPoint, 4, kGeometryPoint, {"position -1 0.25", "rotation 30"}},
      {u"link-node", 2, kGeometryPolyline, 1, kGeometryPoint, {}},
      {u"pin-node", 4, kGeometryPoint, 1, kGeometryPoint, {}},
      {u"sublink-sublink", 5, kGeometryPolyline, 5, kGeometryPolyline, {}},
  };
  ComPtr<IMireloDiagram> target = Open(u"D2");
  ComPtr<IMireloNetImpl> targetNet = target.As<IMireloNetImpl>();
  std::vector<ComPtr<LayoutFeature>> targets;
  LONG sourceId = 100;
  for (const Pair& pair : pairs) {
    ++sourceId;
    const std::u16string name(pair.name);
    Place(net_.Get(), storedD1_.Get(), pair.sourceType, u"s-" + name, sourceId,
          pair.sourceGeometry, 0.25, 30);
    targets.push_back(Place(targetNet.Get(), storedD2_.Get(), pair.targetType, u"t-" + name,
                            sourceId, pair.targetGeometry, 0.75, 90));
  }
  // A row of the target without a pair, and one of this diagram.
  Place(targetNet.Get(), storedD2_.Get(), 1, u"alone", 999, kGeometryPoint, 0, 0);
  Place(net_.Get(), storedD1_.Get(), 1, u"unmatched", 998, kGeometryPoint, 0, 0);

  EXPECT_EQ(diagram_.As<IMireloDiagramImpl>()->CopyLayoutTo(target.Get()), S_OK);
  for (size_t i = 0; i < std::size(pairs); ++i) {
    SCOPED_TRACE(com::Utf16ToUtf8(pairs[i].name));
    EXPECT_EQ(targets[i]->journal, pairs[i].copied);
  }
  EXPECT_EQ(diagram_.As<IMireloDiagramImpl>()->CopyLayoutTo(nullptr), E_INVALIDARG);
}

TEST_F(LayoutCopyTest, OnlyTheFirstRowOfASourceObjectInTheTargetIsPaired) {
  ComPtr<IMireloDiagram> target = Open(u"D2");
  ComPtr<IMireloNetImpl> targetNet = target.As<IMireloNetImpl>();
  Place(net_.Get(), storedD1_.Get(), 1, u"node", 7, kGeometryPoint, 0, 45);
  // The link comes first: the node pairs with it, so with nothing.
  ComPtr<LayoutFeature> link =
      Place(targetNet.Get(), storedD2_.Get(), 2, u"link", 7, kGeometryPolyline, 0, 0);
  ComPtr<LayoutFeature> node = Place(targetNet.Get(), storedD2_.Get(), 1, u"node", 7, kGeometryPoint, 0, 0);
  EXPECT_EQ(diagram_.As<IMireloDiagramImpl>()->CopyLayoutTo(target.Get()), S_OK);
  EXPECT_TRUE(link->journal.empty());
  EXPECT_TRUE(node->journal.empty());
}

// The source object is the pair of its class and object IDs: a row of another
// class with the same object ID is no match.
TEST_F(LayoutCopyTest, ARowOfAnotherSourceClassWithTheSameObjectIdIsNoPair) {
  ComPtr<IMireloDiagram> target = Open(u"D2");
  ComPtr<IMireloNetImpl> targetNet = target.As<IMireloNetImpl>();
  Place(net_.Get(), storedD1_.Get(), 1, u"node", 7, kGeometryPoint, 0, 45, 30);
  ComPtr<LayoutFeature> other =
      Place(targetNet.Get(), storedD2_.Get(), 1, u"other", 7, kGeometryPoint, 0, 0, 31);
  ComPtr<LayoutFeature> same =
      Place(targetNet.Get(), storedD2_.Get(), 1, u"same", 7, kGeometryPoint, 0, 0, 30);
  EXPECT_EQ(diagram_.As<IMireloDiagramImpl>()->CopyLayoutTo(target.Get()), S_OK);
  EXPECT_TRUE(other->journal.empty());
  EXPECT_EQ(same->journal, (Journal{"shape 1", "rotation 45"}));
}

// Two diagrams of the undo fixture's template, both saved, so that their
// stored elements name the class-query rows they come from.
class LayoutCopyOfStoredDiagramsTest : public UndoTest {
 protected:
  ComPtr<IMireloDiagram> OpenSecondDiagram() {
    ComPtr<IStoredDiagramTable> table;
    EXPECT_EQ(Storage().As<ISchematicDBDiagramClassContainer>()->GetStoredDiagramTableByName(
                  BString(u"Net").Get(), table.Put()),
              S_OK);
    ComPtr<IStoredDiagram> stored;
    EXPECT_EQ(As<IStoredDiagramCreation>(table.Get())
                  ->CreateStoredDiagram(BString(u"D2").Get(), stored.Put()),
              S_OK);
    ComPtr<ISchematicDiagramClass> network =
        Child<ISchematicDiagramClass>(SchematicDataset::Registry::kDiagramClasses, u"Net");
    ComPtr<IMireloDiagram> target;
    EXPECT_EQ(network.As<ISchematicDiagramClassImpl>()->GetMireloDiagram(BString(u"D2").Get(), 1,
                                                                         target.Put()),
              S_OK);
    return target;
  }
  // The stored rows of the pin, in both diagrams, made to name one source
  // object, and every other row a source of its own: only the pins pair.
  void GivePinsOneSource() {
    for (ISchematicElementClass* elementClass : Classes()) {
      ComPtr<IStoredElementClass> stored;
      FeatureClassOf(elementClass).As<IMireloFeatureClassImpl>()->get_StoredElementClass(
          stored.Put());
      ComPtr<ITable> table;
      ASSERT_TRUE(stored);
      ASSERT_EQ(stored->get_ElementTable(table.Put()), S_OK);
      BString name;
      ASSERT_EQ(table.As<IDataset>()->get_Name(name.Put()), S_OK);
      const std::u16string quoted = u"\"" + std::u16string(name.View()) + u"\"";
      Execute(u"UPDATE " + quoted + u" SET UCID = 2, UOID = ID");
      Execute(u"UPDATE " + quoted + u" SET UCID = 1, UOID = 7 WHERE SCHEMATICTID = 'P'");
    }
  }
  static ComPtr<IMireloElement> PinOf(IMireloDiagram* diagram) {
    ComPtr<IMireloElement> pin;
    ComPtr<IMireloDiagram>(diagram).As<IMireloNet>()->GetElementByName(4, BString(u"P").Get(),
                                                                       pin.Put());
    return pin;
  }
};

TEST_F(LayoutCopyOfStoredDiagramsTest, ANodeOnLinkTakesItsPairsPositionAlongItsOwnLinkAndRotation) {
  ComPtr<IMireloDiagram> target = OpenSecondDiagram();
  ASSERT_TRUE(target);
  ASSERT_EQ(diagram_->Save(nullptr), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  ASSERT_EQ(target->Save(nullptr), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  ASSERT_NO_FATAL_FAILURE(GivePinsOneSource());
  ComPtr<IMireloElement> pin = PinOf(diagram_.Get());
  ASSERT_EQ(pin.As<IMireloFeatureNodeOnLinkGeometry>()->PutPosition(nullptr, VARIANT_TRUE, 0.25),
            S_OK);
  ASSERT_EQ(pin.As<IMireloFeatureRotation>()->put_Rotation(30), S_OK);
  ASSERT_EQ(diagram_.As<IMireloNetImpl>()->FlushChanges(nullptr), S_OK);

  ASSERT_EQ(diagram_.As<IMireloDiagramImpl>()->CopyLayoutTo(target.Get()), S_OK);
  ASSERT_EQ(target.As<IMireloNetImpl>()->FlushChanges(nullptr), S_OK);
  ComPtr<IMireloElement> copied = PinOf(target.Get());
  double position = -1;
  VARIANT_BOOL relative = 0;
  ASSERT_EQ(copied.As<IMireloNodeOnLinkImpl>()->GetPosition(&position, &relative), S_OK);
  EXPECT_EQ(position, 0.25);
  double rotation = -1;
  copied.As<IMireloElementImpl>()->get_Rotation(&rotation);
  EXPECT_EQ(rotation, 30);
  // A quarter of BC, from B (3, 4) to C (5, 6).
  ComPtr<IPoint> point;
  ASSERT_EQ(copied.As<IMireloFeatureNodeOnLinkGeometry>()->get_Point(nullptr, point.Put()), S_OK);
  double x = 0, y = 0;
  point->QueryCoords(&x, &y);
  EXPECT_DOUBLE_EQ(x, 3.5);
  EXPECT_DOUBLE_EQ(y, 4.5);
  target.As<IMireloDiagramImpl>()->Detach();
}

}  // namespace
}  // namespace orvo::testing
