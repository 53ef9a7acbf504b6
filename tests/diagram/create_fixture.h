// The fixture of the feature side's creation tests: the fill fixture's stored
// tables with a diagram "G1" of a template of their own, with the library's nodes, links and
// sublinks for its stations, lines and pieces, PointOnLink doubles for its nodes on links, the diagram's
// feature class of each element class (the stations' in a spatial reference
// of their own), and a clock the test sets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dataset/dataset_helpers.h"
#include "diagram/element_creation.h"
#include "elements/element_factory.h"
#include "elements/mirelo_link.h"
#include "features/fill_fixture.h"

namespace orvo::testing {

// A node on link or sublink as the creation sees it: registered in its table
// like the library's kinds, taken out of it again by a quiet removal, and
// keeping the row its attributes are applied from, journaling
// "apply <attributes or none> <context or none>".
class PointOnLink final : public KindElement {
 public:
  explicit PointOnLink(LONG elementType) : KindElement(elementType), type_(elementType) {}

  const OLECHAR* GetClassName() override { return u"PointOnLink"; }
  HRESULT ApplyAttributes(IMireloFeature* feature, IEnumSchematicAttribute* attributes,
                          IUnknown* context) override {
    journal.push_back(std::string("apply ") + (attributes ? "attributes" : "none") + " " +
                      (context ? "context" : "none"));
    Feature().Assign(feature);
    return E_FAIL;  // what it answers does not undo the creation
  }
  HRESULT RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL releaseClass) override {
    ComPtr<IUnknown> self(NonDelegatingUnknown());
    if (Net())
      type_ == 4 ? Net()->RemoveNodeOnLink(AsElement()) : Net()->RemoveSubLink(AsElement());
    return KindElement::RemoveElement(notify, releaseClass);
  }

  std::vector<std::string> journal;

 private:
  LONG type_;
};

// The clock of generated names: the ticks the test lists, one per read, the
// last one again once they run out; every read counted.
struct TestClock {
  static inline std::vector<std::int64_t> ticks{950};
  static inline size_t reads = 0;
  static std::int64_t Read() {
    const std::int64_t tick = ticks[std::min(reads, ticks.size() - 1)];
    ++reads;
    return tick;
  }
};

class CreationTest : public FillTest {
 protected:
  void SetUp() override {
    FillTest::SetUp();
    kinds_.emplace(kCreationKinds);
    clock_.emplace(kTestClock);
    TestClock::ticks = {950};
    TestClock::reads = 0;
    // A template of its own on the stored template table, whose diagrams know
    // their object class (the fixture's template stands on a table double).
    grid_ = NewTemplate(u"Grid", kGridId);
    storage_->diagramTables[kGridId] = storage_->diagramTables[4];
    ComPtr<IStoredDiagram> storedDiagram;
    ASSERT_EQ(storage_test::As<IStoredDiagramCreation>(storage_->diagramTables[kGridId].Get())
                  ->CreateStoredDiagram(BString(u"G1").Get(), storedDiagram.Put()),
              S_OK);
    storedDiagram->get_ID(&diagramId_);
    ASSERT_EQ(As<ISchematicDiagramClassImpl>(grid_)->GetMireloDiagram(BString(u"G1").Get(), 3,
                                                                      diagram.Put()),
              S_OK);
    edit_ = diagram.As<IMireloNetFeatureEdit>();
    stationRows_ = FeatureClassOfDiagram(stations_);
    lineRows_ = FeatureClassOfDiagram(lines_);
    pinRows_ = FeatureClassOfDiagram(pins_);
    pieceRows_ = FeatureClassOfDiagram(pieces_);
    // New nodes are projected into the stations' reference.
    ASSERT_EQ(storage_test::As<IGeoDatasetSchemaEdit>(stationRows_.Get())
                  ->AlterSpatialReference(Affine(u"grid", 0).Get()),
              S_OK);
  }
  void TearDown() override {
    edit_ = nullptr;
    stationRows_ = pieceRows_ = pinRows_ = lineRows_ = nullptr;
    // The diagrams let go of their elements while the kinds are installed.
    diagram = nullptr;
    stored_ = nullptr;
    net_ = nullptr;
    diagram_ = nullptr;
    clock_.reset();
    kinds_.reset();
    FillTest::TearDown();
  }

  // The diagram's feature class of the element class.
  ComPtr<IMireloFeatureClass> FeatureClassOfDiagram(SchematicElementClass* klass) {
    ComPtr<IMireloDiagramImpl> impl = diagram.As<IMireloDiagramImpl>();
    EXPECT_EQ(impl->EnsureFeatureClass(Public(klass)), S_OK);
    ComPtr<IMireloFeatureClass> featureClass;
    EXPECT_EQ(diagram.As<IMireloFeatureClassContainer>()->GetFeatureClass(Public(klass),
                                                                          featureClass.Put()),
              S_OK);
    return featureClass;
  }
  // An affine reference moving every point by (dx, 0) into the common frame.
  static ComPtr<ISpatialReference> Affine(const char16_t* name, double dx) {
    ComPtr<ISpatialReference> reference;
    CoCreateInstance(CLSID_AffineCoordinateSystem, nullptr, CLSCTX_INPROC_SERVER,
                     ISpatialReference::iid, reference.PutVoid());
    const double transform[] = {1, 0, dx, 0, 1, 0};
    storage_test::As<IAffineCoordinateSystem>(reference.Get())
        ->Define(BString(name).Get(), transform);
    return reference;
  }
  static ComPtr<IGeometry> PointIn(ISpatialReference* reference, double x, double y) {
    ComPtr<IGeometry> point = Point(x, y);
    point->putref_SpatialReference(reference);
    return point;
  }

  // A new node at (x, y) of the stations' reference.
  ComPtr<IMireloFeature> NewStation(const char16_t* name, double x = 0, double y = 0) {
    ComPtr<IMireloFeature> made;
    EXPECT_EQ(edit_->CreateNode(stationRows_.Get(), PointIn(GridReference().Get(), x, y).Get(),
                                BString(name).Get(), made.Put()),
              S_OK);
    return made;
  }
  ComPtr<IMireloFeature> NewLine(const char16_t* name, IMireloFeature* from, IMireloFeature* to) {
    ComPtr<IMireloFeature> made;
    EXPECT_EQ(edit_->CreateLink(lineRows_.Get(), from, to, BString(name).Get(), made.Put()), S_OK);
    return made;
  }
  ComPtr<ISpatialReference> GridReference() const {
    ComPtr<ISpatialReference> reference;
    storage_test::As<IGeoDataset>(stationRows_.Get())->get_SpatialReference(reference.Put());
    return reference;
  }

  // The element a feature stands for.
  static ComPtr<IMireloElementImpl> ElementOf(IMireloFeature* feature) {
    ComPtr<IMireloElementImpl> element;
    if (feature)
      ComPtr<IMireloFeature>(feature).As<IMireloFeatureImpl>()->get_Element(element.Put());
    return element;
  }
  static PointOnLink* DoubleOf(IMireloFeature* feature) {
    return static_cast<PointOnLink*>(static_cast<MireloElement*>(ElementOf(feature).Get()));
  }
  // Whether the diagram's table of the type holds an element of the name.
  bool Holds(LONG elementType, std::u16string_view name) {
    ComPtr<IMireloElement> found;
    return diagram.As<IMireloNet>()->GetElementByName(elementType, BString(name).Get(),
                                                      found.Put()) == S_OK &&
           found;
  }
  // The value of a column as text ("<none>" for empty or null).
  static std::string Text(const Variant& value) {
    if (value.Type() == VT_EMPTY || value.Type() == VT_NULL) return "<none>";
    Variant text;
    if (FAILED(text.ChangeType(VT_BSTR, &value.Get()))) return "<no text>";
    return com::Utf16ToUtf8(TextOf(text.Get().bstrVal));
  }

  static constexpr LONG kGridId = 5;
  SchematicDiagramClass* grid_ = nullptr;
  // "G1" of the template "Grid", whose rows go to the stored element tables.
  ComPtr<IMireloDiagram> diagram;
  ComPtr<IMireloNetFeatureEdit> edit_;
  ComPtr<IMireloFeatureClass> stationRows_;
  ComPtr<IMireloFeatureClass> lineRows_;
  ComPtr<IMireloFeatureClass> pinRows_;
  ComPtr<IMireloFeatureClass> pieceRows_;

 private:
  static HRESULT NewCreationKind(LONG elementType, MireloElementObject** made) {
    if (elementType == 4) {
      *made = new PointOnLink(elementType);
      return S_OK;
    }
    return LibraryElementFactory().newElement(elementType, made);
  }
  static constexpr ElementFactory kCreationKinds{.newElement = NewCreationKind};
  static constexpr CreationClock kTestClock{.ticks = TestClock::Read};
  std::optional<InstalledTable<ElementFactory>::Scope> kinds_;
  std::optional<InstalledTable<CreationClock>::Scope> clock_;
};

// The creation fixture with the stations A at (0, 0) and B at (200, 0) and the
// line L from A to B, all made through the feature side.
class CreationOnLineTest : public CreationTest {
 protected:
  void SetUp() override {
    CreationTest::SetUp();
    a_ = NewStation(u"A", 0, 0);
    b_ = NewStation(u"B", 200, 0);
    l_ = NewLine(u"L", a_.Get(), b_.Get());
    ASSERT_TRUE(a_ && b_ && l_);
  }
  void TearDown() override {
    a_ = b_ = l_ = nullptr;
    CreationTest::TearDown();
  }

  ComPtr<IMireloFeature> a_, b_, l_;
};

}  // namespace orvo::testing
