// Undo, redo and rollback of the records of an element's creation and
// removal, through the edit recorder after the session: the element leaves
// and comes back with a feature record of its own object ID and values. An
// element whose name another one took in between stays removed, and so does
// one whose record cannot be added again.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>

#include "diagram/undo_fixture.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/ids.h"
#include "interfaces/error_codes.h"
#include "interfaces/object_classes.h"
#include "interfaces/table_layouts.h"

namespace orvo::testing {

class UndoFeatureRecordsTest : public UndoTest {
 public:
  // A new element of the class made as the feature side makes one: the
  // element, then a record of the stored diagram that it fills, stored,
  // bound and given to it, and the creation announced with the record. Nodes stand at (x, y); links go from
  // A to C.
  ComPtr<IMireloElement> CreateThroughFeatures(LONG elementType, std::u16string_view name,
                                               double x = 0, double y = 0) {
    ComPtr<IMireloElement> element;
    EXPECT_EQ(ComPtr<ISchematicElementClass>(ClassOf(elementType))
                  .As<ISchematicElementClassImpl>()
                  ->CreateMireloElement(BString(name).Get(), diagram_.Get(), element.Put()),
              S_OK);
    if (!element) return element;
    if (elementType == 1 || elementType == 3) {
      ComPtr<IPoint> point;
      EXPECT_EQ(QvCreateInstance(CLSID_Point, &point), S_OK);
      point->PutCoords(x, y);
      ComPtr<IGeometry> geometry = ComPtr<IPoint>(point).As<IGeometry>();
      if (elementType == 1) {
        element.As<IMireloNodeImpl>()->TransformGeometry(geometry.Get(), 0);
      } else {
        element.As<IMireloDrawingImpl>()->TransformGeometry(geometry.Get(), 0);
      }
    } else {
      element.As<IMireloLinkImpl>()->ConnectEnds(Element(u"A").Get(), 0, Element(u"C").Get(), 0,
                                                 nullptr);
    }
    ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(ClassOf(elementType));
    ComPtr<IFeature> row;
    EXPECT_EQ(featureClass.As<IMireloFeatureClassImpl>()->CreateFeatureRow(row.Put()), S_OK);
    ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>();
    ComPtr<IMireloFeatureImpl> record = row.As<IMireloFeatureImpl>();
    // The stored diagram's identity and a new element's flags, as the
    // records of the load have them.
    for (const LONG index : {element_row::kDiagramClassId, element_row::kDiagramObjectId,
                             element_row::kIsInitial, element_row::kIsDisplayed,
                             element_row::kUpdateStatus}) {
      Variant value;
      FeatureOf(Element(u"B").Get())->get_Value(index, value.Put());
      record->PutRowValue(index, value.Get());
    }
    EXPECT_EQ(impl->FillFeatureRow(record.Get()), S_OK);
    EXPECT_EQ(row->Store(), S_OK);
    LONG oid = -1;
    row->get_OID(&oid);
    EXPECT_EQ(featureClass.As<IMireloFeatureRecordBinding>()->BindRecord(oid, element.Get()),
              S_OK);
    ComPtr<IMireloFeature> feature = row.As<IMireloFeature>();
    EXPECT_EQ(impl->putref_Feature(feature.Get()), S_OK);
    EXPECT_EQ(element.As<IMireloElementEditImpl>()->NotifyCreated(feature.Get()), S_OK);
    KeepNew(elementType, name, element, oid);
    return element;
  }
  // A new node at (x, y) made by the diagram's own creating operation, its
  // point given in the element tables' grid.
  ComPtr<IMireloElement> CreateNodeThroughDiagram(std::u16string_view name, double x, double y) {
    ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(stations_.Get());
    ComPtr<ISpatialReference> grid;
    featureClass.As<IGeoDataset>()->get_SpatialReference(grid.Put());
    EXPECT_TRUE(grid);
    ComPtr<IPoint> point;
    EXPECT_EQ(QvCreateInstance(CLSID_Point, &point), S_OK);
    point->PutCoords(x, y);
    ComPtr<IGeometry> geometry = point.As<IGeometry>();
    geometry->putref_SpatialReference(grid.Get());
    ComPtr<IMireloFeature> feature;
    EXPECT_EQ(diagram_.As<IMireloNetFeatureEdit>()->CreateNode(
                  featureClass.Get(), geometry.Get(), BString(name).Get(), feature.Put()),
              S_OK);
    return KeepMadeThroughDiagram(1, name, feature.Get());
  }
  // A new link from A to C made by the diagram's own creating operation.
  ComPtr<IMireloElement> CreateLinkThroughDiagram(std::u16string_view name) {
    ComPtr<IMireloFeature> feature;
    EXPECT_EQ(diagram_.As<IMireloNetFeatureEdit>()->CreateLink(
                  FeatureClassOf(lines_.Get()).Get(), FeatureOf(Element(u"A").Get()).Get(),
                  FeatureOf(Element(u"C").Get()).Get(), BString(name).Get(), feature.Put()),
              S_OK);
    return KeepMadeThroughDiagram(2, name, feature.Get());
  }
  // A new sublink of the link `link` between two of its ends, made by the
  // diagram's own creating operation.
  ComPtr<IMireloElement> CreateSubLinkThroughDiagram(std::u16string_view name,
                                                     std::u16string_view link,
                                                     std::u16string_view from,
                                                     std::u16string_view to) {
    ComPtr<IMireloFeature> feature;
    EXPECT_EQ(diagram_.As<IMireloNetFeatureEdit>()->CreateSubLink(
                  FeatureClassOf(pieces_.Get()).Get(), FeatureOf(Element(link).Get()).Get(),
                  FeatureOf(Element(from).Get()).Get(), FeatureOf(Element(to).Get()).Get(),
                  BString(name).Get(), feature.Put()),
              S_OK);
    return KeepMadeThroughDiagram(5, name, feature.Get());
  }
  // Follows the element a creation made for `feature`.
  ComPtr<IMireloElement> KeepMadeThroughDiagram(LONG elementType, std::u16string_view name,
                                                IMireloFeature* feature) {
    ComPtr<IMireloElementImpl> made;
    if (ComPtr<IMireloFeatureImpl> record = ComPtr<IMireloFeature>(feature).As<IMireloFeatureImpl>()) {
      record->get_Element(made.Put());
    }
    ComPtr<IMireloElement> element = made.As<IMireloElement>();
    EXPECT_TRUE(element);
    if (!element) return element;
    LONG oid = -1;
    feature->get_OID(&oid);
    KeepNew(elementType, name, element, oid);
    return element;
  }
  void Remove(std::u16string_view name) { ASSERT_EQ(Element(name)->Remove(), S_OK); }
  // The element of the name removed, with the record that brings it back
  // left on the recorder: a creation made in a session and undone (its
  // Redo), or a removal made in a session (its Undo; a node goes with its
  // links).
  void TakeAwayInSession(bool created, LONG elementType, const char16_t* name) {
    StartEdit();
    if (created) {
      ASSERT_TRUE(elementType == 1 ? CreateThroughFeatures(1, name, 7, 8)
                                   : CreateThroughFeatures(2, name));
    } else {
      Remove(name);
    }
    StopEdit();
    if (created) {
      ASSERT_EQ(recorder_->Undo(), S_OK);
    }
    ASSERT_TRUE(IsRemoved(Element(name).Get()));
  }
  static bool IsRemoved(IMireloElement* element) {
    BString name;
    return element->get_Name(name.Put()) == SCH_E_OBJECT_DELETED;
  }
};

namespace {

struct LifeCase {
  const char* what;
  std::function<void(UndoFeatureRecordsTest&)> change;
};

const LifeCase kLives[] = {
    {"a link removed", [](UndoFeatureRecordsTest& test) { test.Remove(u"AB"); }},
    {"a node removed with its link", [](UndoFeatureRecordsTest& test) { test.Remove(u"C"); }},
    {"a node created",
     [](UndoFeatureRecordsTest& test) { ASSERT_TRUE(test.CreateThroughFeatures(1, u"N", 7, 8)); }},
    {"a link created",
     [](UndoFeatureRecordsTest& test) { ASSERT_TRUE(test.CreateThroughFeatures(2, u"AC")); }},
    {"a link created by the diagram",
     [](UndoFeatureRecordsTest& test) { ASSERT_TRUE(test.CreateLinkThroughDiagram(u"AC")); }},
    // Nodes on links.
    {"a node on link removed", [](UndoFeatureRecordsTest& test) { test.Remove(u"P"); }},
    {"a link removed with its node on link",
     [](UndoFeatureRecordsTest& test) { test.Remove(u"BC"); }},
    // Sublinks.
    {"a sublink created by the diagram",
     [](UndoFeatureRecordsTest& test) {
       ASSERT_TRUE(test.CreateSubLinkThroughDiagram(u"S", u"AB", u"A", u"B"));
     }},
    // Drawings.
    {"a drawing removed", [](UndoFeatureRecordsTest& test) { test.Remove(u"W"); }},
};

class UndoLifeTest : public UndoFeatureRecordsTest,
                     public ::testing::WithParamInterface<LifeCase> {};

TEST_P(UndoLifeTest, UndoAndRedoTakeTheElementAwayAndBringItBackWithItsRecord) {
  ExpectUndoAndRedoFlip([&] { GetParam().change(*this); });
}

TEST_P(UndoLifeTest, RollbackGivesBackTheDiagramBeforeTheSession) {
  ExpectRollbackGivesBack([&] { GetParam().change(*this); });
}

TEST_P(UndoLifeTest, AfterASaveTheStoredRowsFollowUndoAndRedo) {
  ExpectSavedRowsFollowUndoAndRedo([&] { GetParam().change(*this); });
}

std::string LifeCaseName(const ::testing::TestParamInfo<LifeCase>& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Lives, UndoLifeTest, ::testing::ValuesIn(kLives), LifeCaseName);

// A node made by the diagram's CreateNode, its point projected into the
// class's grid.
const LifeCase kNodeCreations[] = {
    {"a node created by the diagram",
     [](UndoFeatureRecordsTest& test) {
       ASSERT_TRUE(test.CreateNodeThroughDiagram(u"N", 7, 8));
     }},
};

INSTANTIATE_TEST_SUITE_P(NodeCreations, UndoLifeTest, ::testing::ValuesIn(kNodeCreations),
                         LifeCaseName);

// The removals of a sublink S on AB from A to B, made before the session.
const LifeCase kSubLinkRemovals[] = {
    {"a sublink removed", [](UndoFeatureRecordsTest& test) { test.Remove(u"S"); }},
    {"a link removed with its sublink", [](UndoFeatureRecordsTest& test) { test.Remove(u"AB"); }},
    {"a node removed with its link and sublink",
     [](UndoFeatureRecordsTest& test) { test.Remove(u"A"); }},
};

class UndoSubLinkLifeTest : public UndoLifeTest {
 protected:
  void SetUp() override {
    UndoLifeTest::SetUp();
    ASSERT_TRUE(CreateSubLinkThroughDiagram(u"S", u"AB", u"A", u"B"));
  }
};

TEST_P(UndoSubLinkLifeTest, UndoAndRedoTakeTheElementAwayAndBringItBackWithItsRecord) {
  ExpectUndoAndRedoFlip([&] { GetParam().change(*this); });
}

TEST_P(UndoSubLinkLifeTest, RollbackGivesBackTheDiagramBeforeTheSession) {
  ExpectRollbackGivesBack([&] { GetParam().change(*this); });
}

TEST_P(UndoSubLinkLifeTest, AfterASaveTheStoredRowsFollowUndoAndRedo) {
  ExpectSavedRowsFollowUndoAndRedo([&] { GetParam().change(*this); });
}

INSTANTIATE_TEST_SUITE_P(SubLinkRemovals, UndoSubLinkLifeTest,
                         ::testing::ValuesIn(kSubLinkRemovals), LifeCaseName);

}  // namespace

TEST_F(UndoFeatureRecordsTest, AnUndoOfARemovalWhileItsSessionIsOpenFailsUntilTheRemovalIsApplied) {
  const std::string before = State();
  StartEdit();
  Remove(u"AB");
  // The removal waits in the journal: the link is out of the diagram's table
  // but not removed yet, so it cannot be brought back, and nothing changes.
  const std::string pending = State();
  EXPECT_EQ(recorder_->Undo(), E_FAIL);
  EXPECT_EQ(State(), pending);
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_FALSE(IsRemoved(Element(u"AB").Get()));
  StopEdit();
  EXPECT_TRUE(IsRemoved(Element(u"AB").Get()));
  ASSERT_EQ(recorder_->Undo(), S_OK);
  EXPECT_EQ(State(), before);
}

// Whether the closed diagram is still held by someone when its records are driven.
class UndoClosedDiagramTest : public UndoFeatureRecordsTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(UndoClosedDiagramTest, RecordsOutlivingTheirDiagramTouchNothingOfIt) {
  StartEdit();
  ASSERT_EQ(Element(u"A").As<IMireloFeatureNodeGeometry>()->MoveTo(10, 20), S_OK);
  Remove(u"C");
  ASSERT_EQ(Element(u"B").As<IMireloFeatureRotation>()->put_Rotation(30), S_OK);
  StopEdit();
  // The host's recorder keeps the records past the diagram's close; a
  // closed diagram that someone still holds is closed all the same.
  ASSERT_EQ(diagram_.As<IMireloDiagramImpl>()->Detach(), S_OK);
  ComPtr<IMireloDiagram> stillHeld = GetParam() ? diagram_ : nullptr;
  diagram_ = nullptr;
  // The swap records put nothing back; the removals can no longer be taken back.
  const auto rotation = [&] {
    double value = -1;
    Element(u"B").As<IMireloElementImpl>()->get_Rotation(&value);
    return value;
  };
  EXPECT_EQ(recorder_->Undo(), S_OK);
  EXPECT_EQ(rotation(), 30);
  EXPECT_EQ(recorder_->Undo(), E_FAIL);
  EXPECT_EQ(recorder_->Rollback(), E_FAIL);
  EXPECT_TRUE(IsRemoved(Element(u"C").Get()));
  EXPECT_EQ(rotation(), 30);
}

INSTANTIATE_TEST_SUITE_P(Diagrams, UndoClosedDiagramTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "StillHeld" : "Released");
                         });

// The record driven: of a creation (its Redo) or of a removal (its Undo),
// of a node or of a link, and the records the session left on the stack.
struct TakenNameCase {
  const char* what;
  bool created;
  LONG elementType;
  const char16_t* name;
  LONG recordsLeft;
};

void PrintTo(const TakenNameCase& c, std::ostream* out) { *out << c.what; }

class UndoTakenNameTest : public UndoFeatureRecordsTest,
                          public ::testing::WithParamInterface<TakenNameCase> {};

TEST_P(UndoTakenNameTest, AnElementWhoseNameWasTakenMeanwhileStaysRemoved) {
  const TakenNameCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(TakeAwayInSession(c.created, c.elementType, c.name));
  ComPtr<IMireloElement> first = Element(c.name);
  // Another element of the type and name, made outside the session.
  ComPtr<IMireloElement> other = CreateThroughFeatures(c.elementType, c.name, 9, 9);
  ASSERT_TRUE(other);
  ASSERT_EQ(diagram_.As<IMireloNetImpl>()->FlushChanges(nullptr), S_OK);
  ComPtr<ITable> records = FeatureClassOf(ClassOf(c.elementType)).As<ITable>();
  LONG before = -1;
  records->RowCount(nullptr, &before);

  EXPECT_EQ(c.created ? recorder_->Redo() : recorder_->Undo(), SCH_E_ELEMENT_EXISTS);
  EXPECT_TRUE(IsRemoved(first.Get()));
  EXPECT_TRUE(IsSameObject(ElementNamed(c.elementType, c.name).Get(), other.Get()));
  LONG after = -1;
  records->RowCount(nullptr, &after);
  EXPECT_EQ(after, before);
  // The record stays with the recorder, to be driven again.
  EXPECT_EQ(c.created ? RedoCount() : UndoCount(), c.recordsLeft);
}

const TakenNameCase kTakenNames[] = {
    {"RedoOfANodeCreation", true, 1, u"N", 1},
    {"UndoOfANodeRemoval", false, 1, u"A", 2},
    {"RedoOfALinkCreation", true, 2, u"AC", 1},
    {"UndoOfALinkRemoval", false, 2, u"AB", 1},
    {"UndoOfADrawingRemoval", false, 3, u"W", 1},
};

INSTANTIATE_TEST_SUITE_P(Records, UndoTakenNameTest, ::testing::ValuesIn(kTakenNames),
                         [](const ::testing::TestParamInfo<TakenNameCase>& info) {
                           return std::string(info.param.what);
                         });

// The same records driven when the element's record cannot be added again:
// another record of its class has taken its object ID meanwhile. The element
// was entered in its table before the record was asked for; it leaves it
// again, with its ends' lists, and stays removed.
class UndoRecordRefusedTest : public UndoFeatureRecordsTest,
                              public ::testing::WithParamInterface<TakenNameCase> {
 protected:
  LONG KeptOid(std::u16string_view name) const {
    for (const Kept& kept : elements_)
      if (kept.name == name) return kept.oid;
    return -1;
  }
  // The links and sublinks that list each station as an end.
  std::string IncidentLinks() {
    std::string text;
    for (const char16_t* name : {u"A", u"B", u"C"}) {
      ComPtr<IEnumMireloLink> links;
      Element(name).As<IMireloNodeBaseImpl>()->get_IncidentLinks(IncidentLinksAll, links.Put());
      LONG count = -1;
      if (links) links->get_Count(&count);
      text += com::Utf16ToUtf8(name) + "=" + std::to_string(count) + " ";
    }
    return text;
  }
};

TEST_P(UndoRecordRefusedTest, AnElementWhoseRecordCannotBeAddedStaysRemovedAndUnregistered) {
  const TakenNameCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(TakeAwayInSession(c.created, c.elementType, c.name));
  ComPtr<IMireloElement> first = Element(c.name);
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(ClassOf(c.elementType));
  ComPtr<IFeatureBuffer> buffer;
  ASSERT_EQ(featureClass.As<IFeatureClass>()->CreateFeatureBuffer(buffer.Put()), S_OK);
  ComPtr<IMireloFeature> squatter;
  ASSERT_EQ(featureClass.As<IMireloFeatureClassImpl>()->AddFeatureRecord(
                KeptOid(c.name), buffer.As<IRowBuffer>().Get(), squatter.Put()),
            S_OK);
  const std::string before = State();
  const std::string ends = IncidentLinks();

  EXPECT_EQ(c.created ? recorder_->Redo() : recorder_->Undo(), GDB_E_CONSTRAINT);
  EXPECT_TRUE(IsRemoved(first.Get()));
  EXPECT_FALSE(ElementNamed(c.elementType, c.name));
  EXPECT_EQ(State(), before);
  EXPECT_EQ(IncidentLinks(), ends);
  EXPECT_EQ(c.created ? RedoCount() : UndoCount(), c.recordsLeft);
  // Once the object ID is free again, the same record brings the element back.
  ASSERT_EQ(squatter.As<IMireloFeatureImpl>()->DeleteRow(), S_OK);
  EXPECT_EQ(c.created ? recorder_->Redo() : recorder_->Undo(), S_OK);
  EXPECT_TRUE(IsSameObject(ElementNamed(c.elementType, c.name).Get(), first.Get()));
}

INSTANTIATE_TEST_SUITE_P(Records, UndoRecordRefusedTest, ::testing::ValuesIn(kTakenNames),
                         [](const ::testing::TestParamInfo<TakenNameCase>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace orvo::testing
