// The feature side's creation of a sublink makes the library's sublink: on
// its reference link between the ends it was given, its piece cut in the
// spatial reference of its own class from a copy of the link's geometry,
// which stays as it was.
#include <optional>

#include "diagram/create_fixture.h"
#include "elements/element_factory.h"
#include "framework/create_instance.h"
#include "interfaces/class_ids.h"
#include "support/elements/point_list.h"

namespace orvo::testing {
namespace {

// The lines and the stations in one frame, the pieces in a frame 1000 to the
// right of it: A at (0, 0), B at (200, 0) and L from A to B through (100, 50).
class CreateSubLinkTest : public CreationTest {
 protected:
  void SetUp() override {
    CreationTest::SetUp();
    ASSERT_EQ(storage_test::As<IGeoDatasetSchemaEdit>(lineRows_.Get())
                  ->AlterSpatialReference(Affine(u"grid", 0).Get()),
              S_OK);
    ASSERT_EQ(storage_test::As<IGeoDatasetSchemaEdit>(pieceRows_.Get())
                  ->AlterSpatialReference(Affine(u"pieces", 1000).Get()),
              S_OK);
    a_ = NewStation(u"A", 0, 0);
    b_ = NewStation(u"B", 200, 0);
    l_ = NewLine(u"L", a_.Get(), b_.Get());
    ASSERT_TRUE(a_ && b_ && l_);
    ComPtr<IPoint> vertex;
    ASSERT_EQ(QvCreateInstance(CLSID_Point, &vertex), S_OK);
    vertex->PutCoords(100, 50);
    ASSERT_EQ(ElementOf(l_.Get()).As<IMireloFeatureLinkGeometry>()->AddVertex(vertex.Get()), S_OK);
    ASSERT_EQ(diagram.As<IMireloNetImpl>()->FlushChanges(nullptr), S_OK);
  }
  void TearDown() override {
    a_ = b_ = l_ = nullptr;
    CreationTest::TearDown();
  }

  ComPtr<IMireloFeature> a_, b_, l_;
};

// The same with the library's nodes on links in place of the fixture's doubles.
class CreateSubLinkOnNodesOnLinksTest : public CreateSubLinkTest {
 protected:
  void SetUp() override {
    CreateSubLinkTest::SetUp();
    library_.emplace(LibraryElementFactory());
  }
  void TearDown() override {
    library_.reset();
    CreateSubLinkTest::TearDown();
  }

 private:
  std::optional<InstalledTable<ElementFactory>::Scope> library_;
};

TEST_F(CreateSubLinkTest, TheSublinkStandsOnItsLinkWithItsPieceInItsOwnFrame) {
  ComPtr<IMireloFeature> made;
  ASSERT_EQ(edit_->CreateSubLink(pieceRows_.Get(), l_.Get(), a_.Get(), b_.Get(),
                                 BString(u"S").Get(), made.Put()),
            S_OK);
  ComPtr<IMireloElementImpl> element = ElementOf(made.Get());
  ASSERT_TRUE(element);
  CLSID clsid{};
  ComPtr<IUnknown> identity;
  element->QueryInterface(IUnknown::iid, identity.PutVoid());
  static_cast<IORVOInternalUnknown*>(identity.Get())->GetClassID(&clsid);
  EXPECT_EQ(clsid, CLSID_MireloSubLink);
  // On its link, between the ends it was given.
  ComPtr<IMireloLink> reference;
  ASSERT_EQ(element.As<IMireloSubLink>()->get_ReferenceLink(reference.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(reference.Get(), ElementOf(l_.Get()).Get()));
  ComPtr<IEnumMireloSubLink> listed;
  ASSERT_EQ(ElementOf(l_.Get()).As<IMireloReferenceLink>()->get_SubLinks(listed.Put()), S_OK);
  ComPtr<IMireloSubLink> first;
  ASSERT_EQ(listed->Next(first.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(first.Get(), element.Get()));
  // The vertex is cut in the pieces' frame; the end points are the nodes' own.
  ComPtr<IGeometry> piece;
  ASSERT_EQ(element->get_Geometry(nullptr, piece.Put()), S_OK);
  EXPECT_EQ(PointsOfGeometry(piece.Get()), (PointList{{0, 0}, {-900, 50}, {200, 0}}));
  ComPtr<IGeometry> shape;
  ASSERT_EQ(storage_test::As<IFeature>(made.Get())->get_ShapeCopy(shape.Put()), S_OK);
  EXPECT_EQ(PointsOfGeometry(shape.Get()), (PointList{{0, 0}, {-900, 50}, {200, 0}}));
  // The link's own geometry stays in its frame and takes no measures.
  ComPtr<IGeometry> own;
  ASSERT_EQ(ElementOf(l_.Get())->get_Geometry(nullptr, own.Put()), S_OK);
  EXPECT_EQ(PointsOfGeometry(own.Get()), (PointList{{0, 0}, {100, 50}, {200, 0}}));
  ComPtr<ISpatialReference> ownReference;
  own->get_SpatialReference(ownReference.Put());
  BString name;
  ASSERT_TRUE(ownReference);
  ownReference->get_Name(name.Put());
  EXPECT_EQ(name.View(), u"grid");
  VARIANT_BOOL aware = VARIANT_TRUE;
  own.As<IMeasureAware>()->get_MeasureAware(&aware);
  EXPECT_EQ(aware, VARIANT_FALSE);
}

TEST_F(CreateSubLinkTest, ASublinkBetweenTheLinksEndsTheOtherWayRunsBackAlongIt) {
  ComPtr<IMireloFeature> made;
  ASSERT_EQ(edit_->CreateSubLink(pieceRows_.Get(), l_.Get(), b_.Get(), a_.Get(),
                                 BString(u"S").Get(), made.Put()),
            S_OK);
  ComPtr<IGeometry> piece;
  ASSERT_EQ(ElementOf(made.Get())->get_Geometry(nullptr, piece.Put()), S_OK);
  EXPECT_EQ(PointsOfGeometry(piece.Get()), (PointList{{200, 0}, {-900, 50}, {0, 0}}));
  // A sublink that stands is not brought back: it keeps its feature.
  EXPECT_EQ(ElementOf(made.Get())->CreateFeature(99, nullptr), E_FAIL);
  ComPtr<IMireloFeature> feature;
  ASSERT_EQ(ElementOf(made.Get())->get_Feature(feature.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(feature.Get(), made.Get()));
  // Its removal takes it off the link.
  ASSERT_EQ(ElementOf(made.Get()).As<IMireloElement>()->Remove(), S_OK);
  ComPtr<IEnumMireloSubLink> listed;
  ASSERT_EQ(ElementOf(l_.Get()).As<IMireloReferenceLink>()->get_SubLinks(listed.Put()), S_OK);
  LONG count = -1;
  listed->get_Count(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(CreateSubLinkOnNodesOnLinksTest, ASublinkFromANodeOnItsLinkRunsFromThatNodesPlace) {
  // A quarter of L's length lies halfway along its first segment.
  ComPtr<IMireloFeature> pin;
  ASSERT_EQ(edit_->CreateNodeOnLink(pinRows_.Get(), l_.Get(), 0.25, VARIANT_TRUE,
                                    BString(u"P").Get(), pin.Put()),
            S_OK);
  ComPtr<IMireloFeature> made;
  ASSERT_EQ(edit_->CreateSubLink(pieceRows_.Get(), l_.Get(), pin.Get(), b_.Get(),
                                 BString(u"S").Get(), made.Put()),
            S_OK);
  ComPtr<IGeometry> piece;
  ASSERT_EQ(ElementOf(made.Get())->get_Geometry(nullptr, piece.Put()), S_OK);
  EXPECT_EQ(PointsOfGeometry(piece.Get()), (PointList{{50, 25}, {-900, 50}, {200, 0}}));
  // A node on another link is no end of it.
  ComPtr<IMireloFeature> other = NewLine(u"M", b_.Get(), a_.Get());
  ComPtr<IMireloFeature> foreign;
  ASSERT_EQ(edit_->CreateNodeOnLink(pinRows_.Get(), other.Get(), 0.5, VARIANT_TRUE,
                                    BString(u"Q").Get(), foreign.Put()),
            S_OK);
  ComPtr<IMireloFeature> refused;
  EXPECT_EQ(edit_->CreateSubLink(pieceRows_.Get(), l_.Get(), foreign.Get(), b_.Get(),
                                 BString(u"S2").Get(), refused.Put()),
            E_INVALIDARG);
  EXPECT_EQ(ElementOf(made.Get()).As<IMireloLinkBaseImpl>()->ConnectOrigin(
                ElementOf(foreign.Get()).As<IMireloNode>().Get(), 0),
            E_FAIL);
}

}  // namespace
}  // namespace orvo::testing
