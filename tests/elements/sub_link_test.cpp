// Sublinks: the piece cut from the reference link between the places of
// their ends, their connections, which must stay on the reference link, the
// reference link's column, their attributes and their removal, also once the
// reference link is gone.
#include <cmath>
#include <utility>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "com/com_object.h"
#include "com/text.h"
#include "interfaces/error_codes.h"
#include "sub_link_fixture.h"

namespace orvo::testing {
namespace {

// ---------------------------------------------------------------------------
// The cut

struct CutEnd {
  // kForeignPin: a node on another link, which the cut places by its position all the same.
  enum Kind { kNone, kA, kB, kPin, kForeignPin } kind;
  // Read only for the two pin kinds. The other kinds leave it at 0, and the loop below never looks
  // at it for them.
  double position = 0;  // of a pin
  // VARIANT_TRUE makes the position a share of the link's length, VARIANT_FALSE a distance along
  // it. On a link of length 100, 0.75 with the first and 75 with the second are the same place.
  VARIANT_BOOL relative = VARIANT_TRUE;
};

// One cut from L. The expected points stand in the order in which the piece runs, so a piece
// against the link's direction lists them from high x to low.
struct CutCase {
  const char* what;
  CutEnd origin;
  CutEnd extremity;
  PointList expected;
};

// Each case makes a sublink of L between two ends and compares all points of its geometry. A plain
// node is placed by whether it is the link's node at that same end, not by its coordinates. An end
// without a node falls under the same rule: a missing origin goes to the far end and a missing
// extremity to the start, which is why the case with neither gives the whole link reversed.
TEST_F(SubLinkTest, ThePieceRunsBetweenThePlacesOfItsEndsOnTheReferenceLink) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // L runs from A at (0, 0) through (40, 0) and (60, 0) to B at (100, 0), so its length is 100. A
  // negative position counts back from the far end and the result is then held within the link:
  // -10 gives 100 - 10 = 90, -150 gives -50 and so 0, and the share -0.25 gives 0.75. Positions
  // past the end, such as 130 or the share 1.5, stop at 100.
  const CutCase cases[] = {
      {"from the link's origin to its extremity: the whole link",
       {CutEnd::kA},
       {CutEnd::kB},
       {{0, 0}, {40, 0}, {60, 0}, {100, 0}}},
      {"from 75 % to 25 %: the stretch between them reversed",
       {CutEnd::kPin, 0.75},
       {CutEnd::kPin, 0.25},
       {{75, 0}, {60, 0}, {40, 0}, {25, 0}}},
      {"from -10 along the link: 90",
       {CutEnd::kPin, -10, VARIANT_FALSE},
       {CutEnd::kB},
       {{90, 0}, {100, 0}}},
      {"from -150 along the link: 0",
       {CutEnd::kPin, -150, VARIANT_FALSE},
       {CutEnd::kPin, 50, VARIANT_FALSE},
       {{0, 0}, {40, 0}, {50, 0}}},
      {"to 130 along the link: 100",
       {CutEnd::kPin, 50, VARIANT_FALSE},
       {CutEnd::kPin, 130, VARIANT_FALSE},
       {{50, 0}, {60, 0}, {100, 0}}},
      {"from -0.25 of the link: 75 %",
       {CutEnd::kPin, -0.25},
       {CutEnd::kPin, 1.5},
       {{75, 0}, {100, 0}}},
      {"from a position that is no number: the start",
       {CutEnd::kPin, nan},
       {CutEnd::kPin, 0.5},
       {{0, 0}, {40, 0}, {50, 0}}},
      {"a plain origin that is not the link's origin stands at the far end",
       {CutEnd::kB},
       {CutEnd::kPin, 0.5},
       {{100, 0}, {60, 0}, {50, 0}}},
      {"a plain extremity that is not the link's extremity stands at the start",
       {CutEnd::kPin, 0.5},
       {CutEnd::kA},
       {{50, 0}, {40, 0}, {0, 0}}},
      // The cut places it at 25 on L; its point, at a quarter of M from B, is the end point.
      {"a node on another link is placed by its position on this one",
       {CutEnd::kForeignPin, 0.25},
       {CutEnd::kB},
       {{75, 0}, {40, 0}, {60, 0}, {100, 0}}},
      {"an end with no node stands where its rule puts it",
       {CutEnd::kNone},
       {CutEnd::kNone},
       {{100, 0}, {60, 0}, {40, 0}, {0, 0}}},
  };
  // M joins the same nodes as L but runs from B to A. A pin at a quarter of it therefore lies at
  // (75, 0), while a quarter of L is (25, 0), and the foreign pin's case can tell which of the two
  // the cut used.
  ComPtr<IMireloElement> m = Link(u"M");
  Connect(m.Get(), b_.Get(), a_.Get());
  int index = 0;
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share L, M and the fixture's network, so the running number keeps the names of
    // their pins and sublinks apart.
    const std::u16string suffix = com::Utf8ToUtf16(std::to_string(++index));
    // Turns a case's end into a node: A and B are the fixture's own, a pin is made anew for the
    // case, and kNone gives a null pointer, which leaves that end of the sublink unset.
    const auto end = [&](const CutEnd& e, const char16_t* tag) -> ComPtr<IMireloElement> {
      switch (e.kind) {
        case CutEnd::kA:
          return a_;
        case CutEnd::kB:
          return b_;
        case CutEnd::kPin:
          return Pin(tag + suffix, l_.Get(), e.position, e.relative);
        case CutEnd::kForeignPin:
          return Pin(tag + suffix, m.Get(), e.position, e.relative);
        default:
          return {};
      }
    };
    ComPtr<IMireloElement> origin = end(c.origin, u"from");
    ComPtr<IMireloElement> extremity = end(c.extremity, u"to");
    ComPtr<IMireloElement> piece =
        SubLink(u"S" + suffix, l_.Get(), origin.Get(), extremity.Get());
    // The next line reads the points through this pointer, so a sublink that could not be made has
    // to stop the test here.
    ASSERT_TRUE(piece);
    EXPECT_EQ(PointsOf(piece.Get()), c.expected);
  }
}

// Checks the end points both through the whole geometry and through the getter for one end, then
// moves a node. The pin at half of L stands at (50, 0), between the vertices at 40 and 60, so the
// piece keeps only the first of them.
TEST_F(SubLinkTest, TheEndPointsAreTheEndNodesPoints) {
  ComPtr<IMireloElement> pin = Pin(u"P", l_.Get(), 0.5);
  ComPtr<IMireloElement> piece = SubLink(u"S1", l_.Get(), a_.Get(), pin.Get());
  EXPECT_EQ(PointsOf(piece.Get()), (PointList{{0, 0}, {40, 0}, {50, 0}}));
  ComPtr<IPoint> end;
  ASSERT_EQ(piece.As<IMireloFeatureSubLinkGeometry>()->get_ExtremityPoint(nullptr, end.Put()),
            S_OK);
  EXPECT_EQ(CoordsOf(end.Get()), std::make_pair(50.0, 0.0));
  // A node's move reaches its sublinks: the piece follows at its next request.
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  MoveTo(a_.Get(), 0, 3);
  // The changes were flushed just before the move, so a shape bit found here comes from the move.
  // The bit is tested before the points are asked for, since that request makes the new cut.
  EXPECT_EQ(Base(piece.Get())->PendingBits() & pending::kShape, pending::kShape);
  EXPECT_EQ(PointsOf(piece.Get()).front(), std::make_pair(0.0, 3.0));
}

// With B moved onto A, the link Z has its two ends in one place and a length of 0, on which no
// share of the length marks out a stretch. The piece is then the whole link, two points that
// coincide.
TEST_F(SubLinkTest, AReferenceLinkOfNoLengthGivesAllOfIt) {
  MoveTo(b_.Get(), 0, 0);
  ComPtr<IMireloElement> point = Link(u"Z");
  Connect(point.Get(), a_.Get(), b_.Get());
  ComPtr<IMireloElement> piece = SubLink(u"S1", point.Get(), b_.Get(), a_.Get());
  ComPtr<IGeometry> cut;
  ASSERT_EQ(piece.As<IMireloElementImpl>()->get_Geometry(nullptr, cut.Put()), S_OK);
  EXPECT_EQ(PointsOfGeometry(cut.Get()), (PointList{{0, 0}, {0, 0}}));
  // The piece is a copy: the link's own geometry is another object.
  ComPtr<IGeometry> own;
  ASSERT_EQ(point.As<IMireloElementImpl>()->get_Geometry(nullptr, own.Put()), S_OK);
  EXPECT_FALSE(IsSameObject(own.Get(), cut.Get()));
}

// Without a link there is nothing to cut, so the line has just its two end points: both at (0, 0)
// while no node is set, and at the nodes once they are. Neither counts as a vertex, hence the
// count of 0.
TEST_F(SubLinkTest, WithoutAReferenceLinkTheGeometryIsTwoPointsTheEndNodesMove) {
  ComPtr<IMireloElement> loose = SubLink(u"S1", nullptr, nullptr, nullptr);
  EXPECT_EQ(PointsOf(loose.Get()), (PointList{{0, 0}, {0, 0}}));
  ComPtr<IMireloElement> ended = SubLink(u"S2", nullptr, a_.Get(), b_.Get());
  EXPECT_EQ(PointsOf(ended.Get()), (PointList{{0, 0}, {100, 0}}));
  // Starts at a value no count can have, so a getter that returns S_OK without writing would be
  // noticed.
  LONG count = -1;
  ASSERT_EQ(ended.As<IMireloFeatureSubLinkGeometry>()->get_VertexCount(&count), S_OK);
  EXPECT_EQ(count, 0);
}

// Vertex indexes leave out the end points: vertex 0 is point 1 of the list. A piece of all of L
// has the vertices 0 and 1, so 2 is the first index out of range. Writing there gives E_FAIL,
// while reading there gives S_OK and a null point.
TEST_F(SubLinkTest, AGivenGeometryIsNotTakenAndAVertexPutLastsUntilTheNextCut) {
  ComPtr<IMireloElement> piece = SubLink(u"S1", l_.Get(), a_.Get(), b_.Get());
  ComPtr<IMireloFeatureSubLinkGeometry> vertices = piece.As<IMireloFeatureSubLinkGeometry>();
  ASSERT_EQ(vertices->PutVertex(0, NewPoint(40, 9).Get()), S_OK);
  EXPECT_EQ(PointsOf(piece.Get())[1], std::make_pair(40.0, 9.0));
  EXPECT_EQ(vertices->PutVertex(2, NewPoint(1, 1).Get()), E_FAIL);
  ComPtr<IPoint> vertex;
  EXPECT_EQ(vertices->GetVertex(2, vertex.Put()), S_OK);
  EXPECT_FALSE(vertex);
  ComPtr<IGeometry> other = ComPtr<IPoint>(NewPoint(5, 5)).As<IGeometry>();
  // The call succeeds but the point handed in is dropped. The next request cuts the piece afresh
  // from L, which also undoes the vertex put at (40, 9): the list is back to (40, 0).
  ASSERT_EQ(piece.As<IMireloElementImpl>()->putref_Geometry(other.Get()), S_OK);
  EXPECT_EQ(PointsOf(piece.Get()), (PointList{{0, 0}, {40, 0}, {60, 0}, {100, 0}}));
  LONG count = 0;
  // A sublink holds no initial vertices, so all three calls for them answer E_NOTIMPL. Restoring
  // the initial geometry still answers S_OK, so a caller that restores elements of every kind
  // meets no error here.
  EXPECT_EQ(vertices->get_InitialVertexCount(&count), E_NOTIMPL);
  EXPECT_EQ(vertices->GetInitialVertex(0, vertex.Put()), E_NOTIMPL);
  EXPECT_EQ(vertices->PutInitialVertex(0, NewPoint(1, 1).Get()), E_NOTIMPL);
  EXPECT_EQ(piece.As<IMireloElement>()->RestoreInitialGeometry(), S_OK);
}

TEST_F(SubLinkTest, AShapeChangeOfTheReferenceLinkReachesThePiece) {
  ComPtr<IMireloElement> pin = Pin(u"P", l_.Get(), 0.5);
  ComPtr<IMireloElement> piece = SubLink(u"S1", l_.Get(), a_.Get(), pin.Get());
  // This first read makes a cut of three points before L changes. The four points read afterwards
  // can then only come from a second cut.
  EXPECT_EQ(PointsOf(piece.Get()).size(), 3u);
  ASSERT_EQ(l_.As<IMireloFeatureLinkGeometry>()->InsertVertex(0, NewPoint(20, 0).Get()), S_OK);
  // The link passed its announcement on: the piece is cut again.
  EXPECT_EQ(PointsOf(piece.Get()), (PointList{{0, 0}, {20, 0}, {40, 0}, {50, 0}}));
}

// ---------------------------------------------------------------------------
// A failing cut

// A polyline that fails one step of a cut, and whose copies fail it too;
// everything else goes to the polyline within.
class FailingCurve final
    : public com::Object<FailingCurve, IGeometry, ICurve, IMeasureAware, IMeasureSegmentation,
                         IClone> {
 public:
  // The steps at which a curve can be told to fail. kAware and kUnaware are the two directions of
  // put_MeasureAware; kNone is passed to no check, so a curve with it forwards every call.
  enum Step { kNone, kAware, kMeasures, kSubcurve, kUnaware };

  // The polyline is shared, not copied, so the test can look at the very object the wrapper
  // forwards to. It must support each interface that is forwarded.
  FailingCurve(ComPtr<IUnknown> inner, Step step) : inner_(std::move(inner)), step_(step) {}

  // Borrowed: no reference is added for the caller. It lets the test read the polyline without
  // going through the steps that fail.
  IUnknown* Inner() const { return inner_.Get(); }

  // IGeometry
  HRESULT get_GeometryType(LONG* type) override { return As<IGeometry>()->get_GeometryType(type); }
  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    return As<IGeometry>()->get_SpatialReference(reference);
  }
  HRESULT putref_SpatialReference(ISpatialReference* reference) override {
    return As<IGeometry>()->putref_SpatialReference(reference);
  }
  HRESULT get_IsEmpty(VARIANT_BOOL* empty) override { return As<IGeometry>()->get_IsEmpty(empty); }
  HRESULT get_Envelope(IEnvelope** envelope) override {
    return As<IGeometry>()->get_Envelope(envelope);
  }
  HRESULT Project(ISpatialReference* target) override { return As<IGeometry>()->Project(target); }
  // ICurve
  HRESULT get_Length(double* length) override { return As<ICurve>()->get_Length(length); }
  HRESULT get_FromPoint(IPoint** point) override { return As<ICurve>()->get_FromPoint(point); }
  HRESULT put_FromPoint(IPoint* point) override { return As<ICurve>()->put_FromPoint(point); }
  HRESULT get_ToPoint(IPoint** point) override { return As<ICurve>()->get_ToPoint(point); }
  HRESULT put_ToPoint(IPoint* point) override { return As<ICurve>()->put_ToPoint(point); }
  // A failure returns before the polyline is reached and leaves the output unwritten. On success
  // the piece comes straight from the inner polyline and is not wrapped, so steps called on the
  // piece itself do not fail.
  HRESULT GetSubcurve(double from, double to, VARIANT_BOOL asRatio, ICurve** piece) override {
    if (Fails(kSubcurve)) return E_UNEXPECTED;
    return As<ICurve>()->GetSubcurve(from, to, asRatio, piece);
  }
  HRESULT ReverseOrientation() override { return As<ICurve>()->ReverseOrientation(); }
  // IMeasureAware
  ORVO_RESERVED_SLOT_IMPL(1)
  ORVO_RESERVED_SLOT_IMPL(2)
  ORVO_RESERVED_SLOT_IMPL(3)
  HRESULT get_MeasureAware(VARIANT_BOOL* aware) override {
    return As<IMeasureAware>()->get_MeasureAware(aware);
  }
  HRESULT put_MeasureAware(VARIANT_BOOL aware) override {
    // One method serves two steps, told apart by the value: switching on asks for kAware,
    // switching off for kUnaware. A curve set to kUnaware thus gets through the whole cut up to
    // its last step.
    if (Fails(aware == VARIANT_TRUE ? kAware : kUnaware)) return E_UNEXPECTED;
    return As<IMeasureAware>()->put_MeasureAware(aware);
  }
  // IMeasureSegmentation
  HRESULT GetPointsAtMeasure(double measure, double offset, IPointCollection** points) override {
    return As<IMeasureSegmentation>()->GetPointsAtMeasure(measure, offset, points);
  }
  ORVO_RESERVED_SLOT_IMPL(4)
  ORVO_RESERVED_SLOT_IMPL(5)
  ORVO_RESERVED_SLOT_IMPL(6)
  ORVO_RESERVED_SLOT_IMPL(7)
  ORVO_RESERVED_SLOT_IMPL(8)
  ORVO_RESERVED_SLOT_IMPL(9)
  ORVO_RESERVED_SLOT_IMPL(10)
  ORVO_RESERVED_SLOT_IMPL(11)
  ORVO_RESERVED_SLOT_IMPL(12)
  ORVO_RESERVED_SLOT_IMPL(13)
  ORVO_RESERVED_SLOT_IMPL(14)
  HRESULT SetMeasuresAsDistance(VARIANT_BOOL asRatio) override {
    if (Fails(kMeasures)) return E_UNEXPECTED;
    return As<IMeasureSegmentation>()->SetMeasuresAsDistance(asRatio);
  }
  // IClone
  HRESULT Clone(IClone** clone) override {
    // The copy is wrapped again with the same step. If the bare copy of the polyline were handed
    // out, a cut that works on a copy would never meet the failure. The output is written only on
    // success, and the caller then owns its one reference.
    ComPtr<IClone> inner;
    HRESULT hr = As<IClone>()->Clone(inner.Put());
    if (FAILED(hr)) return hr;
    ComPtr<FailingCurve> made;
    hr = com::MakeObject(&made, ComPtr<IUnknown>(inner.As<IUnknown>()), step_);
    if (FAILED(hr)) return hr;
    *clone = made.Detach();
    return S_OK;
  }
  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override {
    return As<IClone>()->IsEqual(other, equal);
  }

 private:
  bool Fails(Step step) const { return step == step_; }
  template <class I>
  ComPtr<I> As() const {
    // The returned pointer is a temporary that lives to the end of the calling expression, so it
    // holds the interface for as long as the forwarded call runs.
    ComPtr<I> i;
    QueryInterfaceAs(inner_.Get(), &i);
    return i;
  }

  ComPtr<IUnknown> inner_;
  Step step_;
};

// Each case gives a new link a wrapped copy of L's polyline, cuts a sublink from it and then looks
// at the polyline within. The ends are given as B and A, so the cut also has to reverse the piece.
// If the cut worked on the link's own geometry instead of a copy, the points or the
// measure-awareness checked at the end would show it, in the successful case too.
TEST_F(SubLinkTest, ACutThatFailsLeavesTheLinksOwnGeometryAsItWas) {
  const struct {
    const char* what;
    FailingCurve::Step step;
    HRESULT expected;
  } cases[] = {
      {"made measure-aware", FailingCurve::kAware, E_UNEXPECTED},
      {"measured", FailingCurve::kMeasures, E_UNEXPECTED},
      {"cut", FailingCurve::kSubcurve, E_UNEXPECTED},
      {"made measure-unaware", FailingCurve::kUnaware, E_UNEXPECTED},
      {"none", FailingCurve::kNone, S_OK},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string suffix = com::Utf8ToUtf16(std::to_string(++index));
    ComPtr<IMireloElement> link = Link(u"M" + suffix);
    Connect(link.Get(), a_.Get(), b_.Get());
    ComPtr<IGeometry> own;
    ASSERT_EQ(l_.As<IMireloElementImpl>()->get_Geometry(nullptr, own.Put()), S_OK);
    ComPtr<IClone> copy;
    // L's polyline is copied so that every case has its own and L itself stays out of the test.
    ASSERT_EQ(own.As<IClone>()->Clone(copy.Put()), S_OK);
    ComPtr<FailingCurve> failing;
    ASSERT_EQ(com::MakeObject(&failing, ComPtr<IUnknown>(copy.As<IUnknown>()), c.step), S_OK);
    ASSERT_EQ(link.As<IMireloElementImpl>()->SetGeometry(failing.As<IGeometry>().Get()), S_OK);
    ComPtr<IMireloElement> piece = SubLink(u"S" + suffix, link.Get(), b_.Get(), a_.Get());
    // Calling the cut directly shows the error of the failing step itself. The geometry getter
    // below reports the same failure as E_FAIL, so only this call tells that the intended step was
    // reached.
    EXPECT_EQ(AsSubLink(piece.Get())->CutFromReferenceLink(nullptr), c.expected);
    ComPtr<IGeometry> cut;
    EXPECT_EQ(piece.As<IMireloElementImpl>()->get_Geometry(nullptr, cut.Put()),
              SUCCEEDED(c.expected) ? S_OK : E_FAIL);
    // The link's own polyline kept its points and took no measures.
    EXPECT_EQ(PointsOfGeometry(ComPtr<IUnknown>(failing->Inner()).As<IGeometry>().Get()),
              (PointList{{0, 0}, {40, 0}, {60, 0}, {100, 0}}));
    // Starts at the opposite of the expected value, so a call that writes nothing cannot pass.
    VARIANT_BOOL aware = VARIANT_TRUE;
    ComPtr<IUnknown>(failing->Inner()).As<IMeasureAware>()->get_MeasureAware(&aware);
    EXPECT_EQ(aware, VARIANT_FALSE);
  }
}

// ---------------------------------------------------------------------------
// Connections

TEST_F(SubLinkTest, AnEndConnectsOnlyToWhatLiesOnTheReferenceLink) {
  // M runs between the same nodes as L, and the pins at half of each both stand at (50, 0). The
  // refusal of the one on M thus depends on its link, not on its place.
  ComPtr<IMireloElement> m = Link(u"M");
  Connect(m.Get(), b_.Get(), a_.Get());
  ComPtr<IMireloElement> pinOnL = Pin(u"P", l_.Get(), 0.5);
  ComPtr<IMireloElement> pinOnM = Pin(u"Q", m.Get(), 0.5);
  ComPtr<IMireloElement> c = Node(u"C");
  // Gives the link's extremity a port of its own. With 2 here and 3 asked for in the first case,
  // the port found afterwards shows which one was taken.
  ASSERT_EQ(l_.As<IMireloLinkBaseImpl>()->ConnectExtremity(b_.As<IMireloNode>().Get(), 2), S_OK);
  ComPtr<IMireloElement> piece = SubLink(u"S1", l_.Get(), a_.Get(), pinOnL.Get());
  ComPtr<IMireloLinkBaseImpl> ends = piece.As<IMireloLinkBaseImpl>();
  // The last two fields are the state of the same end after the call. For a refused call they
  // repeat what was there before, so a refusal has to leave both node and port alone.
  struct ConnectCase {
    const char* what;
    bool origin;
    IMireloElement* node;
    LONG port;
    HRESULT expected;
    const char* node_after;
    LONG port_after;
  };
  // The cases run on one sublink and build on each other: the first puts the origin on B, the
  // second brings it back to A, and the refusals after that expect A or P still in place. Moving a
  // row changes what later rows must expect.
  const ConnectCase cases[] = {
      {"the link's extremity with port 3 takes the link's port", true, b_.Get(), 3, S_OK, "B", 2},
      {"the link's origin takes its port", true, a_.Get(), 7, S_OK, "A", 0},
      {"a node on the link takes port 0", false, pinOnL.Get(), 5, S_OK, "P", 0},
      {"a node on another link", false, pinOnM.Get(), 0, E_FAIL, "P", 0},
      {"a node that is no end of the link", true, c.Get(), 0, E_FAIL, "A", 0},
      {"no node while the link has both ends", true, nullptr, 0, E_FAIL, "A", 0},
  };
  // Within the loop c is the case and hides the node of that name above.
  for (const ConnectCase& c : cases) {
    SCOPED_TRACE(c.what);
    IMireloNode* node = c.node ? ComPtr<IMireloElement>(c.node).As<IMireloNode>().Get() : nullptr;
    EXPECT_EQ(c.origin ? ends->ConnectOrigin(node, c.port) : ends->ConnectExtremity(node, c.port),
              c.expected);
    ComPtr<IMireloNode> end;
    // No case expects -5, so a port that was not written is noticed.
    LONG port = -5;
    c.origin ? ends->GetOriginImpl(end.Put(), &port) : ends->GetExtremityImpl(end.Put(), &port);
    BString name;
    end.As<IMireloElement>()->get_Name(name.Put());
    EXPECT_EQ(com::Utf16ToUtf8(name.View()), c.node_after);
    EXPECT_EQ(port, c.port_after);
    // Sends out what the call left pending, so the next case starts with nothing outstanding.
    ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  }
}

// On a loop both of the link's ends are one node: either end of the sublink
// that connects to it takes the port of the link's origin.
TEST_F(SubLinkTest, OnALoopEitherEndTakesThePortOfTheLinksOrigin) {
  // Both ends of the link are on A, with port 1 for the origin and 2 for the extremity. A
  // sublink's extremity that looked at the link's extremity first would come out with 2; the
  // expected 1 for either end shows that the origin is compared first.
  ComPtr<IMireloElement> loop = Link(u"O");
  Connect(loop.Get(), a_.Get(), a_.Get());
  ComPtr<IMireloLinkBaseImpl> loopEnds = loop.As<IMireloLinkBaseImpl>();
  ASSERT_EQ(loopEnds->ConnectOrigin(a_.As<IMireloNode>().Get(), 1), S_OK);
  ASSERT_EQ(loopEnds->ConnectExtremity(a_.As<IMireloNode>().Get(), 2), S_OK);
  ComPtr<IMireloElement> pin = Pin(u"P", loop.Get(), 0.5);
  // Both ends start on the pin, so each pass of the loop really moves one of them to A. The port 9
  // asked for is on neither end of the link and must not survive.
  ComPtr<IMireloElement> piece = SubLink(u"S1", loop.Get(), pin.Get(), pin.Get());
  ComPtr<IMireloLinkBaseImpl> ends = piece.As<IMireloLinkBaseImpl>();
  for (const bool origin : {true, false}) {
    SCOPED_TRACE(origin ? "origin" : "extremity");
    IMireloNode* node = a_.As<IMireloNode>().Get();
    ASSERT_EQ(origin ? ends->ConnectOrigin(node, 9) : ends->ConnectExtremity(node, 9), S_OK);
    ComPtr<IMireloNode> end;
    LONG port = -5;
    origin ? ends->GetOriginImpl(end.Put(), &port) : ends->GetExtremityImpl(end.Put(), &port);
    EXPECT_EQ(port, 1);
    ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  }
}

TEST_F(SubLinkTest, AnEditThatChangesNothingIsAnnouncedAllTheSame) {
  ComPtr<IMireloElement> piece = SubLink(u"S1", l_.Get(), a_.Get(), b_.Get());
  ASSERT_EQ(piece.As<IMireloLinkBaseImpl>()->ConnectOrigin(a_.As<IMireloNode>().Get(), 0), S_OK);
  // The mask asks for this one bit and lets others be set as well; after the flush no bit at all
  // may be left.
  EXPECT_EQ(Base(piece.Get())->PendingBits() & pending::kThird, pending::kThird);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(Base(piece.Get())->PendingBits(), 0u);
}

TEST_F(SubLinkTest, AttachTakesOnlyWhatIsUnsetAndNoSublinkAsItsReferenceLink) {
  // Leaves two things unset: the origin's port, for which -1 stands, and the extremity's node. The
  // reference link, the origin's node and the extremity's port 4 are set and must outlast the call
  // to Attach.
  ComPtr<IMireloElement> piece = SubLink(u"S1", l_.Get(), a_.Get(), nullptr, -1, 4);
  ComPtr<IMireloSubLinkImpl> attach = piece.As<IMireloSubLinkImpl>();
  ComPtr<IMireloElement> m = Link(u"M");
  // Each argument is weighed by itself, not as a pair of node and port. The origin keeps A but
  // takes port 2, which was offered along with B, and the extremity takes B but keeps its port 4
  // instead of 9.
  ASSERT_EQ(attach->Attach(m.As<IMireloLink>().Get(), b_.As<IMireloNode>().Get(), 2,
                           b_.As<IMireloNode>().Get(), 9),
            S_OK);
  ComPtr<IMireloLink> reference;
  ASSERT_EQ(piece.As<IMireloSubLink>()->get_ReferenceLink(reference.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(reference.Get(), l_.Get()));
  ComPtr<IMireloNode> origin, extremity;
  LONG originPort = 0, extremityPort = 0;
  piece.As<IMireloLinkBaseImpl>()->GetOriginImpl(origin.Put(), &originPort);
  piece.As<IMireloLinkBaseImpl>()->GetExtremityImpl(extremity.Put(), &extremityPort);
  EXPECT_TRUE(IsSameObject(origin.Get(), a_.Get()));
  EXPECT_EQ(originPort, 2);  // it was -1
  EXPECT_TRUE(IsSameObject(extremity.Get(), b_.Get()));
  EXPECT_EQ(extremityPort, 4);
  // The sublink stands in the link's list.
  ComPtr<IEnumMireloSubLink> listed;
  // Asks the link rather than the sublink, since both sides hold the relation and have to agree.
  ASSERT_EQ(l_.As<IMireloReferenceLink>()->get_SubLinks(listed.Put()), S_OK);
  ComPtr<IMireloSubLink> first;
  ASSERT_EQ(listed->Next(first.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(first.Get(), piece.Get()));
  // A sublink keeps no sublinks: it is refused as a reference link.
  ComPtr<IMireloElement> other = Make(pieces_, u"S2");
  // The sublink does answer as a link, so the interface alone would let it through. The refusal
  // covers the whole call: the origin A and port 0 offered with it are not taken, and the end
  // stays at null and -1.
  EXPECT_EQ(other.As<IMireloSubLinkImpl>()->Attach(piece.As<IMireloLink>().Get(),
                                                   a_.As<IMireloNode>().Get(), 0, nullptr, 0),
            E_INVALIDARG);
  ComPtr<IMireloNode> untouched;
  // Starts at the port that was offered, so the -1 expected below must have been written by the
  // getter.
  LONG port = 0;
  other.As<IMireloLinkBaseImpl>()->GetOriginImpl(untouched.Put(), &port);
  EXPECT_FALSE(untouched);
  EXPECT_EQ(port, -1);
}

}  // namespace
}  // namespace orvo::testing
