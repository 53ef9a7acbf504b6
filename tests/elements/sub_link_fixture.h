// The fixture of the sublinks' tests: the element kinds' fixture with a
// sublink class "Pieces", the nodes A at (0, 0) and B at (100, 0) and the
// link L from A to B through the vertices (40, 0) and (60, 0), and the
// library's nodes on links the tests place on it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "element_kinds_fixture.h"
#include "elements/mirelo_sub_link.h"
#include "framework/create_instance.h"
#include "support/elements/point_list.h"

namespace orvo::testing {

class SubLinkTest : public ElementKindsTest {
 protected:
  void SetUp() override {
    ElementKindsTest::SetUp();
    pieces_ = NewElementClass(u"Pieces", 5);
    a_ = Node(u"A");
    b_ = Node(u"B");
    MoveTo(a_.Get(), 0, 0);
    MoveTo(b_.Get(), 100, 0);
    l_ = Link(u"L");
    Connect(l_.Get(), a_.Get(), b_.Get());
    ComPtr<IMireloFeatureLinkGeometry> vertices = l_.As<IMireloFeatureLinkGeometry>();
    ASSERT_EQ(vertices->AddVertex(NewPoint(40, 0).Get()), S_OK);
    ASSERT_EQ(vertices->AddVertex(NewPoint(60, 0).Get()), S_OK);
    ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  }
  void TearDown() override {
    a_ = b_ = l_ = nullptr;
    ElementKindsTest::TearDown();
  }

  // A new sublink made by its class, attached quietly to `link` (none for
  // null) between the two ends.
  ComPtr<IMireloElement> SubLink(std::u16string_view name, IMireloElement* link,
                                 IMireloElement* origin, IMireloElement* extremity,
                                 LONG originPort = 0, LONG extremityPort = 0) {
    ComPtr<IMireloElement> made = Make(pieces_, name);
    if (!made) return made;
    EXPECT_EQ(made.As<IMireloSubLinkImpl>()->Attach(ComPtr<IMireloElement>(link).As<IMireloLink>().Get(),
                                                    ComPtr<IMireloElement>(origin).As<IMireloNode>().Get(),
                                                    originPort,
                                                    ComPtr<IMireloElement>(extremity).As<IMireloNode>().Get(),
                                                    extremityPort),
              S_OK);
    return made;
  }
  // A new node on link of its class on `link` at `position`.
  ComPtr<IMireloElement> Pin(std::u16string_view name, IMireloElement* link, double position,
                             VARIANT_BOOL relative = VARIANT_TRUE) {
    ComPtr<IMireloElement> node = Make(nodesOnLinks_, name);
    if (!node) return node;
    ComPtr<IMireloNodeOnLinkImpl> impl = node.As<IMireloNodeOnLinkImpl>();
    EXPECT_EQ(impl->PutPosition(position, relative), S_OK);
    EXPECT_EQ(impl->AttachToReferenceLink(ComPtr<IMireloElement>(link).As<IMireloLink>().Get(), 0,
                                          VARIANT_FALSE, 0),
              S_OK);
    return node;
  }
  static PointList PointsOf(IMireloElement* element) {
    ComPtr<IGeometry> geometry;
    EXPECT_EQ(ComPtr<IMireloElement>(element).As<IMireloElementImpl>()->get_Geometry(
                  nullptr, geometry.Put()),
              S_OK);
    return PointsOfGeometry(geometry.Get());
  }
  static MireloSubLink* AsSubLink(IMireloElement* element) {
    return static_cast<MireloSubLink*>(Base(element));
  }

  SchematicElementClass* pieces_ = nullptr;
  ComPtr<IMireloElement> a_, b_, l_;
};

}  // namespace orvo::testing
