// The feature base and the kinds: the element found through the record's
// binding, the feature properties, the flush rule, the kinds' value puts and
// forwarders, on records of real feature classes bound to probe elements.
#include <gtest/gtest.h>

#include <optional>
#include <span>

#include "com/com_object.h"
#include "features/feature_fixture.h"
#include "features/record_binding.h"
#include "framework/create_instance.h"
#include "host/geodatabase/event_interfaces.h"
#include "host/geodatabase/row_record_interfaces.h"
#include "host/geometry/point.h"
#include "platform/host/geometry/geometry_fixtures.h"
#include "support/components/scoped_class.h"
#include "support/features/feature_probes.h"

namespace orvo::testing {
namespace {

using geometry_test::MakeAffine;
using geometry_test::MakePath;
using geometry_test::MakePoint;
using geometry_test::PointsOf;
using geometry_test::SamePoints;
using Journal = std::vector<std::string>;

constexpr const char16_t* kGuid = u"{0E3D2A6F-91C4-4B58-A7E2-5F18C6D09B73}";

Variant Text(const char16_t* text) {
  return Variant(text);
}

class FeatureBaseTest : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    probe_ = new ProbeDiagram;
    probeHold_.Attach(probe_->NonDelegatingUnknown());
  }
  void TearDown() override {
    elementHolds_.clear();
    classHolds_.clear();
    probeHold_ = nullptr;
    FeatureTest::TearDown();
  }

  // A new stored record of the feature class of `elementClass` in "D1", bound
  // to `element` and given to it as its feature (no element: unbound).
  ComPtr<IMireloFeature> NewRecord(SchematicElementClass* elementClass,
                                   IMireloElement* element = nullptr) {
    ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), elementClass);
    ComPtr<IFeature> row;
    classHolds_.push_back(featureClass);  // the records live as long as their class
    EXPECT_EQ(Impl(featureClass.Get())->CreateFeatureRow(row.Put()), S_OK);
    EXPECT_EQ(row->Store(), S_OK);
    LONG oid = 0;
    row->get_OID(&oid);
    ComPtr<IMireloFeature> feature = row.As<IMireloFeature>();
    if (element) {
      EXPECT_EQ(featureClass.As<IMireloFeatureRecordBinding>()->BindRecord(oid, element), S_OK);
      ComPtr<IMireloElementImpl>(ComPtr<IMireloElement>(element).As<IMireloElementImpl>())
          ->putref_Feature(feature.Get());
    }
    return feature;
  }
  // A probe element of the probe diagram with a record of `elementClass`.
  ComPtr<IMireloFeature> NewProbeFeature(SchematicElementClass* elementClass,
                                         ProbeElement** made = nullptr,
                                         std::u16string_view name = u"P1") {
    ProbeElement* element = nullptr;
    elementHolds_.push_back(ProbeElement::Make(probe_->AsNet(), probe_, name, &element));
    if (made) *made = element;
    return NewRecord(elementClass, elementHolds_.back().Get());
  }
  Journal TakeJournal() { return std::exchange(probe_->journal, {}); }
  // A value put on a feature, its answer and what the probes journal of it.
  struct ValuePut {
    const char* what;
    IMireloFeature* feature;
    LONG column;
    Variant value;
    HRESULT expected;
    Journal journal;
  };
  void ExpectPuts(std::span<const ValuePut> puts) {
    for (const ValuePut& put : puts) {
      SCOPED_TRACE(put.what);
      EXPECT_EQ(put.feature->put_Value(put.column, put.value.Get()), put.expected);
      EXPECT_EQ(TakeJournal(), put.journal);
    }
  }
  // A stored-only attribute of the nodes kept in the standard column `column`
  // (the predefined names may be): the class evaluates that column through it.
  void EvaluateColumn(const char16_t* name, const char16_t* column) {
    AddAttribute(nodes_, name, AttributeStorageField, AttributeEvaluationStoredOnly);
    ASSERT_EQ(ComPtr<ISchematicAttribute>(Attribute(nodes_, name))
                  .As<ISchematicAttributeManagementImpl>()
                  ->put_StorageName(BString(column).Get()),
              S_OK);
  }

  ProbeDiagram* probe_ = nullptr;
  ComPtr<IUnknown> probeHold_;
  std::vector<ComPtr<IMireloElement>> elementHolds_;
  std::vector<ComPtr<IMireloFeatureClass>> classHolds_;
};

TEST_F(FeatureBaseTest, ARecordBoundToNoElementAnswersOnlyItsRowOperations) {
  ComPtr<IMireloFeature> feature = NewRecord(nodes_);
  BString name;
  EXPECT_EQ(feature->get_Name(name.Put()), E_FAIL);
  ComPtr<IGeometry> shape;
  EXPECT_EQ(feature->get_Shape(shape.Put()), S_OK);
  LONG oid = 0;
  EXPECT_EQ(feature->get_OID(&oid), S_OK);
  LONG subtype = 7;
  EXPECT_EQ(feature.As<IMireloFeaturePrimaryAssociation>()->get_SubtypeID(&subtype), S_OK);
  EXPECT_EQ(subtype, -2);
  EXPECT_EQ(feature->put_IsDisplayed(VARIANT_TRUE), E_FAIL);
}

TEST_F(FeatureBaseTest, AFeatureHeldPastItsElementFindsNoElement) {
  ComPtr<IMireloFeature> feature = NewProbeFeature(nodes_);
  BString name;
  ASSERT_EQ(feature->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"P1");
  elementHolds_.clear();  // the element goes; the record must not name it any more
  EXPECT_EQ(feature->get_Name(name.Put()), E_FAIL);
  ComPtr<IMireloElementImpl> element;
  EXPECT_EQ(feature.As<IMireloFeatureImpl>()->get_Element(element.Put()), E_FAIL);
}

// A record that passed to another element stays with it when the element
// that first held it goes.
TEST_F(FeatureBaseTest, AnElementGoingUnbindsOnlyARecordStillBoundToIt) {
  ComPtr<IMireloFeature> feature = NewProbeFeature(nodes_);
  LONG oid = 0;
  ASSERT_EQ(feature->get_OID(&oid), S_OK);
  ComPtr<IMireloElement> successor = ProbeElement::Make(probe_->AsNet(), probe_, u"P2");
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), nodes_);
  ASSERT_EQ(featureClass.As<IMireloFeatureRecordBinding>()->BindRecord(oid, successor.Get()),
            S_OK);
  successor.As<IMireloElementImpl>()->putref_Feature(feature.Get());
  elementHolds_.clear();  // the first element goes, its feature still that record
  BString name;
  ASSERT_EQ(feature->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"P2");
  successor = nullptr;
  EXPECT_EQ(feature->get_Name(name.Put()), E_FAIL);
}

TEST_F(FeatureBaseTest, TheBindingStaysPrivateWhileTheRowInterfacesReachTheRecord) {
  ComPtr<IMireloFeature> feature = NewProbeFeature(nodes_);
  EXPECT_FALSE(feature.As<IRowBinding>());
  EXPECT_TRUE(feature.As<IRowRecordAttach>());
  EXPECT_EQ(feature->put_Value(14, Variant(LONG{1}).Get()), E_FAIL);
  ComPtr<IMireloFeatureNode> node = feature.As<IMireloFeatureNode>();
  ASSERT_TRUE(node);
  EXPECT_TRUE(IsSameObject(node.Get(), feature.Get()));
}

TEST_F(FeatureBaseTest, PropertyGettersReadEmptyColumnsAsZeroAndConvertTheOthers) {
  ComPtr<IMireloFeature> feature = NewProbeFeature(nodes_);
  ComPtr<IMireloFeatureImpl> record = feature.As<IMireloFeatureImpl>();
  LONG code = 9;
  VARIANT_BOOL flag = 9;
  EXPECT_EQ(feature->get_SubtypeCode(&code), S_OK);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(feature->get_IsInitial(&flag), S_OK);
  EXPECT_EQ(flag, 0);
  // Each property read back after a put into its column.
  auto readInteger = [&](HRESULT (IMireloFeature::*get)(LONG*)) {
    LONG read = 99;
    EXPECT_EQ((feature.Get()->*get)(&read), S_OK);
    return read;
  };
  auto readFlag = [&](HRESULT (IMireloFeature::*get)(VARIANT_BOOL*)) {
    VARIANT_BOOL read = 99;
    EXPECT_EQ((feature.Get()->*get)(&read), S_OK);
    return LONG{read};
  };
  struct Case {
    LONG column;
    Variant value;
    std::function<LONG()> read;
    LONG expected;
  };
  const Case cases[] = {
      {13, Variant(LONG{7}), [&] { return readInteger(&IMireloFeature::get_SubtypeCode); }, 7},
      {12, Variant(SHORT{3}), [&] { return readInteger(&IMireloFeature::get_UpdateStatus); }, 3},
      {5, Variant(LONG{-1}), [&] { return readFlag(&IMireloFeature::get_IsDisplayed); }, -1},
      {4, Variant(SHORT{0}), [&] { return readFlag(&IMireloFeature::get_IsInitial); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    ASSERT_EQ(record->PutRowValue(c.column, c.value.Get()), S_OK);
    EXPECT_EQ(c.read(), c.expected);
  }
  EXPECT_EQ(feature->get_SubtypeCode(nullptr), E_POINTER);
}

// The property columns read through the class's evaluators where it has them,
// which may answer any type: each is converted, empty and null read 0, and a
// value that does not convert is the getter's failure.
TEST_F(FeatureBaseTest, PropertyGettersConvertWhatTheColumnAnswersOrFail) {
  EvaluateColumn(u"RootFlag", u"UPDATESTATUS");
  EvaluateColumn(u"EndFlag", u"ISDISPLAYED");
  VARIANT null{};
  null.vt = VT_NULL;
  struct Case {
    const char* what;
    Variant value;
    HRESULT expected;
    LONG read;
  };
  const Case cases[] = {
      {"empty", Variant(), S_OK, 0},
      {"null", Variant(null), S_OK, 0},
      {"text of a number", Text(u"7"), S_OK, 7},
      {"double", Variant(2.0), S_OK, 2},
      {"boolean", Variant(true), S_OK, -1},
      {"text", Text(u"seven"), DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Test(Attribute(nodes_, u"RootFlag").Get())->computedValue = c.value;
    Test(Attribute(nodes_, u"EndFlag").Get())->computedValue = c.value;
    ComPtr<IMireloFeature> feature = NewProbeFeature(nodes_);  // evaluated afresh
    LONG status = 99;
    EXPECT_EQ(feature->get_UpdateStatus(&status), c.expected);
    EXPECT_EQ(status, c.read);
    VARIANT_BOOL displayed = 99;
    EXPECT_EQ(feature->get_IsDisplayed(&displayed), c.expected);
    EXPECT_EQ(displayed, c.read);
  }
}

// A current value that cannot be read is no reason to drop a put: the put
// writes as for a changed value.
TEST_F(FeatureBaseTest, PropertySettersWriteWhenTheCurrentValueCannotBeRead) {
  EvaluateColumn(u"RootFlag", u"UPDATESTATUS");
  EvaluateColumn(u"EndFlag", u"ISDISPLAYED");
  Test(Attribute(nodes_, u"RootFlag").Get())->computedValue = Text(u"unknown");
  Test(Attribute(nodes_, u"EndFlag").Get())->computedValue = Text(u"unknown");
  ComPtr<IMireloFeature> feature = NewProbeFeature(nodes_);
  EXPECT_EQ(feature->put_IsDisplayed(VARIANT_TRUE), S_OK);
  EXPECT_EQ(feature->put_IsDisplayed(VARIANT_FALSE), S_OK);
  EXPECT_EQ(feature->put_UpdateStatus(0), S_OK);
  EXPECT_EQ(TakeJournal(), (Journal{"field 256 5", "flush", "field 256 5", "flush",
                                    "field 256 12", "flush"}));
}

TEST_F(FeatureBaseTest, PropertySettersWriteOnlyChangesAndFlushOutsideAnEditSession) {
  ComPtr<IMireloFeature> feature = NewProbeFeature(nodes_);
  EXPECT_EQ(feature->put_IsDisplayed(VARIANT_TRUE), S_OK);
  EXPECT_EQ(TakeJournal(), (Journal{"field 256 5", "flush"}));
  VARIANT_BOOL displayed = 0;
  feature->get_IsDisplayed(&displayed);
  EXPECT_EQ(displayed, VARIANT_TRUE);
  EXPECT_EQ(feature->put_IsDisplayed(VARIANT_TRUE), S_OK);  // unchanged: nothing
  EXPECT_EQ(TakeJournal(), Journal{});
  EXPECT_EQ(feature->put_UpdateStatus(2), S_OK);
  EXPECT_EQ(TakeJournal(), (Journal{"field 256 12", "flush"}));
  // The subtype is written whatever it holds.
  EXPECT_EQ(feature->put_SubtypeCode(0), S_OK);
  EXPECT_EQ(TakeJournal(), (Journal{"field 256 13", "flush"}));
  probe_->canStartEdit = VARIANT_FALSE;  // a session is open: no flush
  EXPECT_EQ(feature->put_IsInitial(VARIANT_TRUE), S_OK);
  EXPECT_EQ(TakeJournal(), Journal{"field 256 4"});
}

TEST_F(FeatureBaseTest, TheBasePutsOnlyTheSubtypeAsAnInteger) {
  ComPtr<IMireloFeature> feature = NewProbeFeature(nodes_);
  // The node kind widens the base only past the fifteen common columns.
  EXPECT_EQ(feature->put_Value(13, Text(u"5").Get()), S_OK);
  LONG code = 0;
  feature->get_SubtypeCode(&code);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(feature->put_Value(13, Text(u"five").Get()), E_FAIL);
  EXPECT_EQ(feature->put_Value(3, Variant(LONG{1}).Get()), E_FAIL);
}

TEST_F(FeatureBaseTest, KindsTakeTheirOwnColumnsAndRefuseTheRest) {
  SchematicElementClass* stops = NewElementClass(u"Stops", 4);
  ProbeElement* node = nullptr;
  ProbeElement* stop = nullptr;
  ComPtr<IMireloFeature> nodeFeature = NewProbeFeature(nodes_, &node);
  ComPtr<IMireloFeature> stopFeature = NewProbeFeature(stops, &stop);
  const ValuePut cases[] = {
      {"node rotation", nodeFeature.Get(), 17, Variant(45.0), S_OK, {"put_Rotation 45", "flush"}},
      {"node rotation not a double", nodeFeature.Get(), 17, Variant(LONG{45}), E_FAIL, {}},
      {"node UGUID", nodeFeature.Get(), 18, Text(u"{G}"), E_FAIL, {}},
      {"node initial x", nodeFeature.Get(), 15, Variant(2.5), S_OK, {"field 16 15", "flush"}},
      {"node shape", nodeFeature.Get(), 19, Variant(2.5), E_FAIL, {}},
      {"past the node's columns", nodeFeature.Get(), 20, Variant(2.5), E_FAIL, {}},
      {"position 1", stopFeature.Get(), 15, Variant(1.0), S_OK, {"PutPosition null -1 1", "flush"}},
      {"position 0", stopFeature.Get(), 15, Variant(0.0), S_OK, {"PutPosition null -1 0", "flush"}},
      {"position past 1", stopFeature.Get(), 15, Variant(1.0000001), E_FAIL, {}},
      {"position below 0", stopFeature.Get(), 15, Variant(-0.1), E_FAIL, {}},
      {"position not a double", stopFeature.Get(), 15, Variant(LONG{1}), E_FAIL, {}},
      {"reference link", stopFeature.Get(), 16, Text(u"L1"), E_FAIL, {}},
      {"node on link UGUID", stopFeature.Get(), 18, Text(u"{G}"), E_FAIL, {}},
      {"node on link shape", stopFeature.Get(), 19, Variant(2.5), E_FAIL, {}},
  };
  ExpectPuts(cases);
  EXPECT_EQ(node->rotation, 45.0);
}

// The link kinds take their end nodes by name and their ports as integers. A
// sublink ends only on nodes on links (looked up when no node has the name)
// and puts its extremity port without a flush.
TEST_F(FeatureBaseTest, LinkKindsTakeTheirEndsByNameAndTheirPortsAsIntegers) {
  ComPtr<IMireloFeature> node = NewProbeFeature(nodes_, nullptr, u"N1");
  ComPtr<IMireloFeature> stop = NewProbeFeature(NewElementClass(u"Stops", 4), nullptr, u"S1");
  probe_->featuresByName[{1, u"N1"}] = node;
  probe_->featuresByName[{4, u"S1"}] = stop;
  ComPtr<IMireloFeature> link = NewProbeFeature(NewElementClass(u"Lines", 2), nullptr, u"L1");
  ComPtr<IMireloFeature> piece = NewProbeFeature(NewElementClass(u"Pieces", 5), nullptr, u"B1");
  const ValuePut cases[] = {
      {"link origin", link.Get(), 15, Text(u"N1"), S_OK, {"putref_OriginNode N1", "flush"}},
      {"link extremity", link.Get(), 16, Text(u"N1"), S_OK, {"putref_ExtremityNode N1", "flush"}},
      {"link end on a node on link", link.Get(), 15, Text(u"S1"), E_FAIL, {}},
      {"link end named by no node", link.Get(), 16, Text(u"X"), E_FAIL, {}},
      {"link end not a name", link.Get(), 15, Variant(LONG{1}), E_FAIL, {}},
      {"link origin port", link.Get(), 17, Variant(LONG{3}), S_OK,
       {"put_OriginPortNumber 3", "flush"}},
      {"link extremity port", link.Get(), 18, Variant(LONG{-1}), S_OK,
       {"put_ExtremityPortNumber -1", "flush"}},
      {"link port not an integer", link.Get(), 18, Variant(2.0), E_FAIL, {}},
      {"link UGUID", link.Get(), 20, Text(kGuid), E_FAIL, {}},
      {"sublink origin on a node on link", piece.Get(), 15, Text(u"S1"), S_OK,
       {"putref_OriginNode S1", "flush"}},
      {"sublink extremity on a node", piece.Get(), 16, Text(u"N1"), E_FAIL, {}},
      {"sublink extremity port", piece.Get(), 18, Variant(LONG{2}), S_OK,
       {"put_ExtremityPortNumber 2"}},
      {"sublink UGUID", piece.Get(), 21, Text(kGuid), E_FAIL, {}},
  };
  TakeJournal();
  ExpectPuts(cases);
  // The flow direction is a field value of the element, put only when it changes.
  ComPtr<IMireloFeatureLink> flow = link.As<IMireloFeatureLink>();
  EXPECT_EQ(flow->put_FlowDirection(2), S_OK);
  EXPECT_EQ(flow->put_FlowDirection(2), S_OK);
  EXPECT_EQ(TakeJournal(), (Journal{"field 16 19", "flush"}));
  LONG direction = 0;
  EXPECT_EQ(flow->get_FlowDirection(&direction), S_OK);
  EXPECT_EQ(direction, 2);
  // A sublink's end is a node on link, whatever way it is given.
  EXPECT_EQ(piece.As<IMireloFeatureLink>()->putref_ExtremityNode(node.As<IMireloFeatureNode>().Get()),
            E_FAIL);
  EXPECT_EQ(piece.As<IMireloFeatureLink>()->putref_OriginNode(nullptr), E_FAIL);
  EXPECT_EQ(TakeJournal(), Journal{});
}

// A node on link keeps its reference link while a link or sublink ends on it.
TEST_F(FeatureBaseTest, ANodeOnLinkTakesAReferenceLinkOnlyWhileNoLinkEndsOnIt) {
  ProbeElement* stop = nullptr;
  ComPtr<IMireloFeatureNodeOnLink> onLink =
      NewProbeFeature(NewElementClass(u"Stops", 4), &stop).As<IMireloFeatureNodeOnLink>();
  stop->isNode = true;
  ComPtr<IMireloFeatureLink> link =
      NewProbeFeature(NewElementClass(u"Lines", 2), nullptr, u"L1").As<IMireloFeatureLink>();
  struct Case {
    size_t incident;
    HRESULT expected;
    Journal journal;
  };
  const Case cases[] = {
      {0, S_OK, {"get_AllIncidentFeatureLinks 3", "putref_ReferenceLinkFeature", "flush"}},
      {1, E_FAIL, {"get_AllIncidentFeatureLinks 3"}},
      {2, E_FAIL, {"get_AllIncidentFeatureLinks 3"}},
  };
  TakeJournal();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.incident);
    stop->incidentLinks.assign(c.incident, link);
    EXPECT_EQ(onLink->putref_ReferenceLink(link.Get()), c.expected);
    EXPECT_EQ(TakeJournal(), c.journal);
  }
  // Its node face leaves the incident links' vertices alone.
  EXPECT_EQ(onLink.As<IMireloFeatureNode>()->RemoveIncidentLinkVertices(0), S_OK);
  EXPECT_EQ(TakeJournal(), Journal{});
  stop->incidentLinks.clear();
}

TEST_F(FeatureBaseTest, ForwardersReachTheElementInterfaceAndFlushOnlyTheEditors) {
  SchematicElementClass* pieces = NewElementClass(u"Pieces", 5);
  ComPtr<IMireloFeature> feature = NewProbeFeature(pieces);
  ComPtr<IMireloFeatureSubLinkGeometry> vertices = feature.As<IMireloFeatureSubLinkGeometry>();
  ASSERT_TRUE(vertices);
  LONG count = 0;
  EXPECT_EQ(vertices->get_VertexCount(&count), S_OK);
  EXPECT_EQ(count, 3);
  ComPtr<IPoint> point;
  EXPECT_EQ(vertices->GetVertex(1, point.Put()), S_OK);
  EXPECT_EQ(vertices->PutVertex(1, nullptr), S_OK);
  EXPECT_EQ(TakeJournal(), (Journal{"get_VertexCount", "GetVertex 1", "PutVertex 1"}));
  EXPECT_EQ(vertices->GetVertex(1, nullptr), E_POINTER);

  SchematicElementClass* stops = NewElementClass(u"Stops", 4);
  ProbeElement* stop = nullptr;
  ComPtr<IMireloFeatureNodeOnLinkGeometry> position =
      NewProbeFeature(stops, &stop).As<IMireloFeatureNodeOnLinkGeometry>();
  ASSERT_TRUE(position);
  double at = 0.0;
  EXPECT_EQ(position->GetPosition(nullptr, VARIANT_TRUE, &at), S_OK);
  EXPECT_EQ(at, 0.25);
  stop->answer = E_ACCESSDENIED;  // a failing element operation is answered, and still flushed
  EXPECT_EQ(position->PutPosition(nullptr, 0, 10.0), E_ACCESSDENIED);
  EXPECT_EQ(TakeJournal(), (Journal{"GetPosition -1", "PutPosition null 0 10", "flush"}));
}

// A point kind whose class keeps points boxes itself by the element's symbol
// for the display, not by its shape.
TEST_F(FeatureBaseTest, APointKindOfPointShapesIsBoxedByItsElement) {
  ProbeElement* stop = nullptr;
  ComPtr<IMireloFeatureBoundingBox> box =
      NewProbeFeature(NewElementClass(u"Stops", 4), &stop).As<IMireloFeatureBoundingBox>();
  ASSERT_TRUE(box);
  TakeJournal();
  double xmin = 1, ymin = 1, xmax = 1, ymax = 1;
  stop->answer = E_ACCESSDENIED;
  EXPECT_EQ(box->QueryBoundingBox(nullptr, &xmin, &ymin, &xmax, &ymax), E_ACCESSDENIED);
  EXPECT_EQ(TakeJournal(), Journal{"QueryBoundingBox"});
  EXPECT_EQ(xmin, 0.0);
  EXPECT_EQ(box->QueryBoundingBox(nullptr, &xmin, nullptr, &xmax, &ymax), E_POINTER);
  EXPECT_EQ(TakeJournal(), Journal{});
}

TEST_F(FeatureBaseTest, ForwardersWithoutElementOrElementInterfaceFail) {
  SchematicElementClass* pieces = NewElementClass(u"Pieces", 5);
  ComPtr<IMireloFeature> unbound = NewRecord(pieces);
  LONG count = 0;
  EXPECT_EQ(unbound.As<IMireloFeatureSubLinkGeometry>()->get_VertexCount(&count), E_FAIL);
  // The sublink's reference link: S_OK and none without the element's interface.
  ComPtr<IMireloFeatureLink> link;
  EXPECT_EQ(NewProbeFeature(pieces).As<IMireloFeatureSubLink>()->get_ReferenceLink(link.Put()),
            S_OK);
  EXPECT_FALSE(link);
  // The link face's forwarders clear their outputs and fail without element.
  LONG port = 5;
  EXPECT_EQ(unbound.As<IMireloFeatureLink>()->get_OriginPortNumber(&port), E_FAIL);
  EXPECT_EQ(port, 0);
  // A probe element is no node: the node face of a node on link fails.
  ComPtr<IEnumMireloFeatureLink> links;
  EXPECT_EQ(NewProbeFeature(NewElementClass(u"Stops", 4))
                .As<IMireloFeatureNode>()
                ->get_IncidentFeatureLinks(0, links.Put()),
            E_FAIL);
}

TEST_F(FeatureBaseTest, TheUGuidColumnIsNoneForAReadOnlyDiagram) {
  ComPtr<IMireloFeature> feature = NewProbeFeature(nodes_);
  ComPtr<IMireloFeatureImpl> impl = feature.As<IMireloFeatureImpl>();
  LONG index = 0;
  EXPECT_EQ(impl->get_GlobalIDFieldIndex(&index), S_OK);
  EXPECT_EQ(index, 18);
  ASSERT_EQ(impl->PutRowValue(18, Text(kGuid).Get()), S_OK);
  BString guid;
  EXPECT_EQ(feature.As<IMireloFeaturePrimaryAssociation>()->get_GlobalID(guid.Put()), S_OK);
  EXPECT_EQ(guid.View(), kGuid);
  probe_->readOnly = VARIANT_TRUE;
  EXPECT_EQ(impl->get_GlobalIDFieldIndex(&index), S_OK);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(feature.As<IMireloFeaturePrimaryAssociation>()->get_GlobalID(guid.Put()), E_FAIL);
  EXPECT_FALSE(guid.Get());
}

TEST_F(FeatureBaseTest, APrimaryAssociationWritesOnlyWhatDiffers) {
  ComPtr<IMireloFeature> feature = NewProbeFeature(nodes_);
  ComPtr<IMireloFeatureImpl> impl = feature.As<IMireloFeatureImpl>();
  BString guid(kGuid);
  EXPECT_EQ(impl->SetPrimaryAssociation(1, 2, 3, 4, guid.Get()), S_OK);
  EXPECT_EQ(TakeJournal(), (Journal{"field 512 8", "field 512 9", "field 512 10", "field 512 11",
                                    "field 512 18", "flush"}));
  EXPECT_EQ(impl->SetPrimaryAssociation(1, 2, 7, 4, guid.Get()), S_OK);
  EXPECT_EQ(TakeJournal(), (Journal{"field 512 10", "field 512 18", "flush"}));
  // The four identifiers as they are: nothing, whatever the GUID.
  BString other(u"{1D2C3B4A-0000-4000-8000-000000000001}");
  EXPECT_EQ(impl->SetPrimaryAssociation(1, 2, 7, 4, other.Get()), S_OK);
  EXPECT_EQ(TakeJournal(), Journal{});
  LONG id = 0;
  feature.As<IMireloFeaturePrimaryAssociation>()->get_ObjectID(&id);
  EXPECT_EQ(id, 7);
  // The first column the element refuses ends the writes; the diagram is still flushed.
  probe_->fieldChangeAnswer = E_ACCESSDENIED;
  EXPECT_EQ(impl->SetPrimaryAssociation(5, 6, 7, 4, guid.Get()), E_ACCESSDENIED);
  EXPECT_EQ(TakeJournal(), (Journal{"field 512 8", "flush"}));
}

// A feature of a read-only diagram takes no source: its association is
// cleared to data source -2 and zeros, and no GUID is written.
TEST_F(FeatureBaseTest, AFeatureOfAReadOnlyDiagramTakesNoSourceObject) {
  ComPtr<IMireloFeature> feature = NewProbeFeature(nodes_);
  ComPtr<IMireloFeature> source = NewProbeFeature(nodes_, nullptr, u"P2");
  probe_->readOnly = VARIANT_TRUE;
  TakeJournal();
  ComPtr<IMireloFeaturePrimaryAssociation> association =
      feature.As<IMireloFeaturePrimaryAssociation>();
  ASSERT_EQ(association->SetAssociatedObject(source.As<IObject>().Get()), S_OK);
  // DATASOURCEID reads -2 already: only the three others differ.
  EXPECT_EQ(TakeJournal(), (Journal{"field 512 9", "field 512 10", "field 512 11", "flush"}));
  LONG id = -1;
  association->get_ClassID(&id);
  EXPECT_EQ(id, 0);
}

TEST_F(FeatureBaseTest, AnElementBindsTheRecordItsCreationMakes) {
  ProbeFeatureClass* probeClass = new ProbeFeatureClass;
  ComPtr<IMireloFeatureClass> classHold;
  classHold.Attach(static_cast<IMireloFeatureClass*>(probeClass));
  probeClass->journal = &probe_->journal;
  probe_->featureClass = classHold;
  ProbeElement* element = nullptr;
  ComPtr<IMireloElement> held = ProbeElement::Make(probe_->AsNet(), probe_, u"P2", &element);
  probeClass->record = NewRecord(nodes_);  // a record of no element yet
  LONG oid = 0;
  probeClass->record->get_OID(&oid);
  ASSERT_EQ(held.As<IMireloElementImpl>()->CreateFeature(5, nullptr), S_OK);
  EXPECT_EQ(TakeJournal(), (Journal{"add 5", "bind " + std::to_string(oid)}));
  EXPECT_EQ(probeClass->bound, held.Get());
  // No record: nothing to bind.
  probeClass->record = nullptr;
  ComPtr<IMireloElement> other = ProbeElement::Make(probe_->AsNet(), probe_, u"P3");
  other.As<IMireloElementImpl>()->CreateFeature(6, nullptr);
  EXPECT_EQ(TakeJournal(), Journal{"add 6"});
  probe_->featureClass = nullptr;
}

// While the element's shape has not reached the record, a client asking for
// the shape outside an edit session gets the element's own geometry; inside
// one, and through get_ShapeCopy, a copy of it.
TEST_F(FeatureBaseTest, APendingShapeIsTheElementsOwnOnlyOutsideAnEditSession) {
  ProbeElement* element = nullptr;
  ComPtr<IMireloFeature> feature = NewProbeFeature(nodes_, &element);
  ComPtr<IGeometry> placed = As<IGeometry>(MakePoint(2.5, 4.0).Get());
  ASSERT_EQ(element->SetGeometry(placed.Get()), S_OK);
  element->shapePending = true;
  ComPtr<IGeometry> own;
  ASSERT_EQ(element->get_Geometry(nullptr, own.Put()), S_OK);
  ComPtr<IGeometry> shape;
  ASSERT_EQ(feature->get_Shape(shape.Put()), S_OK);
  EXPECT_EQ(shape.Get(), own.Get());
  struct Case {
    const char* what;
    VARIANT_BOOL canStartEdit;
    HRESULT (IMireloFeature::*get)(IGeometry**);
  };
  const Case cases[] = {
      {"shape in an edit session", VARIANT_FALSE, &IMireloFeature::get_Shape},
      {"copy in an edit session", VARIANT_FALSE, &IMireloFeature::get_ShapeCopy},
      {"copy outside an edit session", VARIANT_TRUE, &IMireloFeature::get_ShapeCopy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    probe_->canStartEdit = c.canStartEdit;
    ComPtr<IGeometry> copy;
    ASSERT_EQ((feature.Get()->*c.get)(copy.Put()), S_OK);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), own.Get());
    EXPECT_TRUE(geometry_test::Near(geometry_test::CoordsOf(As<IPoint>(copy.Get()).Get()), {2.5, 4.0}));
  }
}

// A link leaving from a port is drawn in the element's geometry for the
// display's key, projected into the display's reference: the element's own
// geometry stays as it is; the first draw phase puts that shape into the record.
TEST_F(FeatureBaseTest, ALinkFromAPortDrawsAProjectedCopyOfItsGeometry) {
  SchematicElementClass* lines = NewElementClass(u"Lines", 2);
  ProbeElement* element = nullptr;
  ComPtr<IMireloElement> held = ProbeElement::Make(net_.Get(), nullptr, u"L1", &element);
  ComPtr<IMireloFeature> feature = NewRecord(lines, held.Get());
  ComPtr<ISpatialReference> own = MakeAffine(u"own", {1, 0, 0, 0, 1, 0});
  ComPtr<IGeometry> geometry = As<IGeometry>(MakePath({{0.7, 0.3}, {2.9, 1.1}}).Get());
  geometry->putref_SpatialReference(own.Get());
  ASSERT_EQ(held.As<IMireloElementImpl>()->SetGeometry(geometry.Get()), S_OK);
  ProbeDisplay* display = new ProbeDisplay;
  ComPtr<IUnknown> displayHold;
  displayHold.Attach(display->NonDelegatingUnknown());
  display->reference = MakeAffine(u"shown", {3, 0, 0.1, 0, 3, 0.1});
  ComPtr<IUnknown> key = displayHold;  // any object serves as the display's context
  ASSERT_EQ(diagram_.As<IMireloDiagramSymbologyImpl>()->RegisterContext(displayHold.Get(),
                                                                       key.Get(), VARIANT_FALSE),
            S_OK);
  ComPtr<IFeatureDraw> draw = feature.As<IFeatureDraw>();
  ComPtr<IGeometry> before;
  feature.As<IMireloFeatureImpl>()->GetRowShape(before.Put());
  const auto recordBefore = before ? PointsOf(before.Get()) : std::vector<geometry_test::Pt>{};
  for (LONG port : {0, 3, -1}) {
    SCOPED_TRACE(port);
    element->originPort = port;
    ASSERT_EQ(draw->Draw(1, displayHold.Get(), nullptr, 0, nullptr, 0), S_OK);
    EXPECT_TRUE(SamePoints(PointsOf(geometry.Get()), {{0.7, 0.3}, {2.9, 1.1}}, 0.0));
    ComPtr<ISpatialReference> after;
    geometry->get_SpatialReference(after.Put());
    EXPECT_EQ(after.Get(), own.Get());
    ComPtr<IGeometry> recorded;
    feature.As<IMireloFeatureImpl>()->GetRowShape(recorded.Put());
    if (port == 0) {  // the base draws: the record is left as it is
      EXPECT_TRUE(SamePoints(recorded ? PointsOf(recorded.Get()) : recordBefore, recordBefore));
    } else {
      ASSERT_TRUE(recorded);
      EXPECT_NE(recorded.Get(), geometry.Get());
      EXPECT_TRUE(SamePoints(PointsOf(recorded.Get()), {{0.7, 0.3}, {2.9, 1.1}}, 1e-12));
    }
  }
  // The later phases draw and leave the record as it is.
  ComPtr<IGeometry> kept = As<IGeometry>(MakePath({{5, 5}, {6, 6}}).Get());
  ASSERT_EQ(feature.As<IMireloFeatureImpl>()->PutRowShape(kept.Get(), VARIANT_FALSE), S_OK);
  ASSERT_EQ(draw->Draw(2, displayHold.Get(), nullptr, 0, nullptr, 0), S_OK);
  ComPtr<IGeometry> recorded;
  feature.As<IMireloFeatureImpl>()->GetRowShape(recorded.Put());
  ASSERT_TRUE(recorded);
  EXPECT_TRUE(SamePoints(PointsOf(recorded.Get()), {{5, 5}, {6, 6}}));
}

// Counts the deletions the feature class announces.
class DeleteSink final : public com::Object<DeleteSink, IObjectClassEvents> {
 public:
  int deleted = 0;
  HRESULT OnCreate(IObject*) override { return S_OK; }
  HRESULT OnDelete(IObject*) override {
    ++deleted;
    return S_OK;
  }
  HRESULT OnChange(IObject*) override { return S_OK; }
};

TEST_F(FeatureBaseTest, ClosingADiagramDeletesTheRecordOfAnElementWhoseRemovalFailed) {
  ProbeElement* element = nullptr;
  ComPtr<IMireloElement> held = ProbeElement::Make(net_.Get(), nullptr, u"P9", &element);
  ASSERT_TRUE(held);
  ASSERT_EQ(net_->AddNode(held.Get()), S_OK);
  ComPtr<IMireloFeature> feature = NewRecord(nodes_, held.Get());
  element->removeFailure = E_FAIL;
  held = nullptr;  // the diagram's table holds it
  ComPtr<DeleteSink> sink;
  com::MakeObject(&sink);
  ComPtr<IConnectionPoint> point;
  FeatureClassOf(diagram_.Get(), nodes_).As<IConnectionPointContainer>()->FindConnectionPoint(
      IObjectClassEvents::iid, point.Put());
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(static_cast<IObjectClassEvents*>(sink.Get()), &cookie), S_OK);
  ASSERT_EQ(diagram_.As<IMireloDiagramImpl>()->Detach(), S_OK);
  EXPECT_EQ(sink->deleted, 1);
  BString name;
  EXPECT_EQ(feature->get_Name(name.Put()), E_FAIL);
}

// The features a fill makes aggregate the plain feature of the class held
// when the fill began: a class registered for it since serves only features
// made once the hold has ended, and a hold within another gives the outer
// one's factory back when it ends.
TEST_F(FeatureBaseTest, FeaturesMadeUnderAHoldAggregateThePlainFeatureHeldWhenItWasMade) {
  const auto aggregatesPlainFeature = [] {
    ComPtr<IUnknown> feature;
    EXPECT_EQ(CoCreateInstance(CLSID_MireloFeatureNode, nullptr, CLSCTX_INPROC_SERVER,
                               IUnknown::iid, feature.PutVoid()),
              S_OK);
    ComPtr<IRowRecordAttach> attach;
    return feature && SUCCEEDED(QueryInterfaceAs(feature.Get(), &attach)) && attach;
  };
  const auto holdPlainFeature = [](std::optional<ClassObjectHold>& hold) {
    hold.emplace(std::initializer_list<CLSID>{CLSID_PlainFeature}, CLSCTX_INPROC_SERVER);
  };
  std::optional<ClassObjectHold> outer;
  holdPlainFeature(outer);
  {
    std::optional<ClassObjectHold> ended;
    holdPlainFeature(ended);
  }
  {
    // A class whose objects answer none of the plain feature's interfaces.
    ScopedClass<host::geometry::Point> other(CLSID_PlainFeature);
    EXPECT_TRUE(aggregatesPlainFeature()) << "the outer hold's factory";
    {
      std::optional<ClassObjectHold> inner;
      holdPlainFeature(inner);
      EXPECT_FALSE(aggregatesPlainFeature()) << "a hold made since";
    }
    EXPECT_TRUE(aggregatesPlainFeature()) << "the outer hold's factory again";
    outer.reset();
    EXPECT_FALSE(aggregatesPlainFeature()) << "no hold: the class registered since";
  }
  EXPECT_TRUE(aggregatesPlainFeature());
}

}  // namespace
}  // namespace orvo::testing
