// The fixture of the element kinds' tests: the diagram tests' template and
// diagram, with the library's elements made by an element class of each kind.
#pragma once

#include <optional>

#include "diagram/diagram_fixture.h"
#include "elements/element_factory.h"
#include "elements/mirelo_link.h"
#include "elements/mirelo_node.h"
#include "elements/mirelo_node_on_link.h"
#include "framework/create_instance.h"
#include "support/elements/element_doubles.h"

namespace orvo::testing {

// The coordinates of a point, as a pair; (-1, -1) for none.
inline std::pair<double, double> CoordsOf(IPoint* point) {
  double x = -1, y = -1;
  if (point) point->QueryCoords(&x, &y);
  return {x, y};
}

// A new host point at (x, y).
inline ComPtr<IPoint> NewPoint(double x, double y) {
  ComPtr<IPoint> point;
  QvCreateInstance(CLSID_Point, &point);
  point->PutCoords(x, y);
  return point;
}

// An affine reference moving every point by (dx, 0) into the common frame.
inline ComPtr<ISpatialReference> Shifted(const char16_t* name, double dx) {
  ComPtr<ISpatialReference> reference;
  EXPECT_EQ(QvCreateInstance(CLSID_AffineCoordinateSystem, &reference), S_OK);
  const double transform[] = {1, 0, dx, 0, 1, 0};
  reference.As<IAffineCoordinateSystem>()->Define(BString(name).Get(), transform);
  return reference;
}

class ElementKindsTest : public DiagramTest {
 protected:
  void SetUp() override {
    DiagramTest::SetUp();
    kinds_.emplace(LibraryElementFactory());
    stations_ = NewElementClass(u"Stations", 1);
    lines_ = NewElementClass(u"Lines", 2);
    nodesOnLinks_ = NewElementClass(u"NodesOnLinks", 4);
  }
  void TearDown() override {
    // The diagram lets go of its elements first, while the kinds are installed.
    net_ = nullptr;
    diagram_ = nullptr;
    kinds_.reset();
    DiagramTest::TearDown();
  }

  // A new element of `elementClass` made as its class makes it, or null.
  ComPtr<IMireloElement> Make(SchematicElementClass* elementClass, std::u16string_view name,
                              HRESULT expected = S_OK) {
    ComPtr<IMireloElement> element;
    EXPECT_EQ(As<ISchematicElementClassImpl>(elementClass)
                  ->CreateMireloElement(BString(name).Get(), diagram_.Get(), element.Put()),
              expected);
    return element;
  }
  // Nodes "From" at (0, 0) and "To" at (100, 0) and the link `name` between
  // them, in a read-only diagram that places its elements in a reference of
  // its own, `grid`.
  struct GridLink {
    ComPtr<ISpatialReference> grid;
    ComPtr<IMireloElement> from, to, link;
  };
  GridLink LinkInGrid(const char16_t* name) {
    GridLink made;
    made.grid = Shifted(u"grid", 0);
    storedD1_->readOnly = VARIANT_TRUE;
    storedD1_->spatialReference = made.grid;
    EXPECT_EQ(net_->Load(3), S_OK);
    made.from = Node(u"From");
    made.to = Node(u"To");
    MoveTo(made.from.Get(), 0, 0);
    MoveTo(made.to.Get(), 100, 0);
    made.link = Link(name);
    Connect(made.link.Get(), made.from.Get(), made.to.Get());
    EXPECT_EQ(net_->FlushChanges(nullptr), S_OK);
    return made;
  }
  // The link's polyline kept in a reference of its own, `dx` to the left of the grid.
  static ComPtr<ISpatialReference> ShiftLinkShape(IMireloElement* link, double dx) {
    ComPtr<ISpatialReference> shifted = Shifted(u"shifted", dx);
    ComPtr<IGeometry> own;
    EXPECT_EQ(ComPtr<IMireloElement>(link).As<IMireloElementImpl>()->get_Geometry(nullptr,
                                                                                own.Put()),
              S_OK);
    EXPECT_EQ(own->putref_SpatialReference(shifted.Get()), S_OK);
    return shifted;
  }

  // A new element made with attributes, as a load makes it (its result in `result`).
  ComPtr<IMireloElement> MakeWith(SchematicElementClass* elementClass, std::u16string_view name,
                                  IEnumSchematicAttribute* attributes, HRESULT* result = nullptr) {
    MireloElementObject* made = nullptr;
    EXPECT_EQ(LibraryElementFactory().newElement(elementClass->ElementType(), &made), S_OK);
    ComPtr<IMireloElement> element;
    element.Attach(made->AsElement());
    const HRESULT hr =
        made->InitializeWithAttributes(BString(name).Get(), net_.Get(), elementClass, attributes);
    if (result) *result = hr;
    return element;
  }
  ComPtr<IMireloElement> Node(std::u16string_view name) { return Make(stations_, name); }
  ComPtr<IMireloElement> Link(std::u16string_view name) { return Make(lines_, name); }

  static MireloNode* AsNode(IMireloElement* element) { return static_cast<MireloNode*>(Base(element)); }
  static MireloLink* AsLink(IMireloElement* element) { return static_cast<MireloLink*>(Base(element)); }

  // Connects `link` from `origin` to `extremity` through its public side.
  static void Connect(IMireloElement* link, IMireloElement* origin, IMireloElement* extremity,
                      LONG originPort = 0, LONG extremityPort = 0) {
    ComPtr<IMireloLinkBaseImpl> ends = ComPtr<IMireloElement>(link).As<IMireloLinkBaseImpl>();
    ASSERT_EQ(ends->ConnectOrigin(ComPtr<IMireloElement>(origin).As<IMireloNode>().Get(),
                                  originPort),
              S_OK);
    ASSERT_EQ(ends->ConnectExtremity(ComPtr<IMireloElement>(extremity).As<IMireloNode>().Get(),
                                     extremityPort),
              S_OK);
  }
  // Moves a node, first placed at the origin when it has no shape yet.
  static void MoveTo(IMireloElement* node, double x, double y) {
    ASSERT_EQ(ComPtr<IMireloElement>(node).As<IMireloNodeImpl>()->RebuildGeometry(), S_OK);
    ASSERT_EQ(ComPtr<IMireloElement>(node).As<IMireloFeatureNodeGeometry>()->MoveTo(x, y), S_OK);
  }
  bool IsRegistered(LONG elementType, std::u16string_view name) {
    ComPtr<IMireloElement> found;
    return diagram_.As<IMireloNet>()->GetElementByName(elementType, BString(name).Get(),
                                                        found.Put()) == S_OK;
  }

  SchematicElementClass* stations_ = nullptr;
  SchematicElementClass* lines_ = nullptr;
  SchematicElementClass* nodesOnLinks_ = nullptr;

 private:
  std::optional<InstalledTable<ElementFactory>::Scope> kinds_;
};

}  // namespace orvo::testing
