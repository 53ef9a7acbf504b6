// Undo, redo and rollback of the records of element changes, through the
// host's edit recorder after the edit session stopped: each gives back the
// elements and their feature records as they were before the change, and as
// they were after it.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "diagram/undo_fixture.h"
#include "diagram/undo_records.h"
#include "support/classes/test_object_class.h"

namespace orvo::testing {

// Declared ahead because the two types need each other: ChangeCase holds functions that take the
// fixture by reference, and the fixture's base is parameterised on ChangeCase. It stays outside
// the unnamed namespace, where the full definition follows; declared inside, it would be a
// different class.
class UndoSwapRecordsTest;

namespace {

// One row of the table that all three tests run. The change is a function and not a value, so a
// row can go through whichever interface it needs. Its functions return void because they use
// ASSERT macros, which leave the function with a plain return.
struct ChangeCase {
  // Also the source of the test's name, so two rows must still differ once spaces and punctuation
  // are dropped.
  const char* what;
  std::function<void(UndoSwapRecordsTest&)> change;
  // What stands before the session, when the element is to have a value
  // already: a first value makes the element's set, or writes the identifiers
  // of its relation into its record, and an undo takes back only the value.
  std::function<void(UndoSwapRecordsTest&)> prepare = nullptr;
};

// Creation is checked with EXPECT and not ASSERT, since a fatal assertion can't be used in a
// function that returns a value.
ComPtr<IPoint> NewPoint(double x, double y) {
  ComPtr<IPoint> point;
  EXPECT_EQ(QvCreateInstance(CLSID_Point, &point), S_OK);
  point->PutCoords(x, y);
  return point;
}

// The arguments go from the widest identifier to the narrowest: NewAssociation(3, 40, 500) names
// object 500 of class 40 in data source 3.
ComPtr<IMireloFeatureAssociation> NewAssociation(LONG dataSource, LONG objectClass, LONG object) {
  ComPtr<IMireloFeatureAssociation> association;
  EXPECT_EQ(QvCreateInstance(CLSID_MireloFeatureAssociation, &association), S_OK);
  association->put_DataSourceID(dataSource);
  association->put_ClassID(objectClass);
  association->put_ObjectID(object);
  return association;
}

}  // namespace

// Defined between the two unnamed namespaces, because the table's lambdas call its members and so
// need the complete class. Those lambdas aren't members themselves, which is why the helpers are
// public.
class UndoSwapRecordsTest : public UndoTest, public ::testing::WithParamInterface<ChangeCase> {
 public:
  // Looks the element up by name at each call, so no row of the table keeps a pointer from before
  // the session or from another test.
  template <class I>
  ComPtr<I> SideOf(std::u16string_view name) {
    return Element(name).As<I>();
  }
  // Goes from the element to its feature, for rows that change the feature itself and for link
  // ends, which are given as node features.
  ComPtr<IMireloFeature> FeatureNamed(std::u16string_view name) {
    return FeatureOf(Element(name).Get());
  }
  // The case's value before the session, applied as outside a session.
  void Prepare(const ChangeCase& c);
};

namespace {

// Without a prepare function, a row changes the diagram just as the base fixture built it. With
// one, the row's second lambda runs first, before the session, and the first lambda is the change
// under test.
const ChangeCase kChanges[] = {
    {"a node moved",
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.SideOf<IMireloFeatureNodeGeometry>(u"A")->MoveTo(10, 20), S_OK);
     }},
    {"a node turned",
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.SideOf<IMireloFeatureRotation>(u"B")->put_Rotation(45), S_OK);
     }},
    {"a root flag set",
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.SideOf<IMireloFeatureNodeFlags>(u"A")->put_RootFlag(VARIANT_TRUE), S_OK);
     }},
    {"an end flag set",
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.SideOf<IMireloFeatureNodeFlags>(u"C")->put_EndFlag(VARIANT_TRUE), S_OK);
     }},
    {"a link's origin moved to another node and port",
     [](UndoSwapRecordsTest& test) {
       ComPtr<IMireloFeatureNode> node = test.FeatureNamed(u"C").As<IMireloFeatureNode>();
       // Node and port change in one call, so a single undo has to give back both.
       ASSERT_EQ(test.SideOf<IMireloLink>(u"AB")->SetOrigin(node.Get(), 2), S_OK);
     }},
    {"a link's extremity moved to another node",
     [](UndoSwapRecordsTest& test) {
       ComPtr<IMireloFeatureNode> node = test.FeatureNamed(u"A").As<IMireloFeatureNode>();
       ASSERT_EQ(test.SideOf<IMireloLink>(u"BC")->SetExtremity(node.Get(), 0), S_OK);
     }},
    {"a link's vertex added",
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.SideOf<IMireloFeatureLinkGeometry>(u"AB")->AddVertex(NewPoint(2, 9).Get()),
                 S_OK);
     }},
    {"a node's association added",
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.SideOf<IMireloElementImpl>(u"B")->AddAssociation(
                     NewAssociation(3, 40, 500).Get()),
                 S_OK);
     }},
    {"a link's association added",
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.SideOf<IMireloElementImpl>(u"BC")->AddAssociation(
                     NewAssociation(1, 2, 3).Get()),
                 S_OK);
     }},
    {"a node's relation string changed",
     [](UndoSwapRecordsTest& test) {
       // The second lambda has already set the relation to "B", so undo must lead back to "B", and
       // redo to "C". Without that step the undo would start from a node with no relation string.
       ASSERT_EQ(test.SideOf<IMireloElementImpl>(u"A")->PutRelation(VARIANT_TRUE,
                                                                     BString(u"C").Get()),
                 S_OK);
     },
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.SideOf<IMireloElementImpl>(u"A")->PutRelation(VARIANT_TRUE,
                                                                     BString(u"B").Get()),
                 S_OK);
     }},
    {"a link's relation tag set",
     [](UndoSwapRecordsTest& test) {
       // The first argument chooses what is written: VARIANT_TRUE the relation string, as in the
       // row above, VARIANT_FALSE the tag.
       ASSERT_EQ(test.SideOf<IMireloElementImpl>(u"AB")->PutRelation(VARIANT_FALSE,
                                                                      BString(u"tag").Get()),
                 S_OK);
     }},
    {"a node's attribute value changed",
     [](UndoSwapRecordsTest& test) {
       // "Owner" is "port" before the session and "city" after the change, so undo has an earlier
       // value to restore under the same name.
       ASSERT_EQ(test.SideOf<IMireloElement>(u"C")->SetAttributeValue(BString(u"Owner").Get(),
                                                                      Variant(u"city").Get()),
                 S_OK);
     },
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.SideOf<IMireloElement>(u"C")->SetAttributeValue(BString(u"Owner").Get(),
                                                                      Variant(u"port").Get()),
                 S_OK);
     }},
    {"a link's extra value added",
     [](UndoSwapRecordsTest& test) {
       // The preparation writes another name, "Gauge", so the link's set exists already. Undo then
       // has to take "Speed" out and leave "Gauge" at 2.
       ASSERT_EQ(test.SideOf<IMireloElementImpl>(u"BC")->SetExtraValue(BString(u"Speed").Get(),
                                                                       Variant(LONG{80}).Get()),
                 S_OK);
     },
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.SideOf<IMireloElementImpl>(u"BC")->SetExtraValue(BString(u"Gauge").Get(),
                                                                       Variant(LONG{2}).Get()),
                 S_OK);
     }},
    {"a node feature's subtype set",
     [](UndoSwapRecordsTest& test) {
       // Set on the feature directly and not through its element, so the recorder has to notice a
       // change the element didn't make.
       ASSERT_EQ(test.FeatureNamed(u"B")->put_SubtypeCode(7), S_OK);
     }},
    {"a link feature's subtype set",
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.FeatureNamed(u"AB")->put_SubtypeCode(3), S_OK);
     }},
    // Nodes on links.
    {"a node on link moved along its link",
     [](UndoSwapRecordsTest& test) {
       // This row and the next differ in the flag as well as in the number: with VARIANT_FALSE the
       // position is given as a distance, so both ways of placing the node are undone.
       ASSERT_EQ(test.SideOf<IMireloFeatureNodeOnLinkGeometry>(u"P")->PutPosition(
                     nullptr, VARIANT_TRUE, 0.25),
                 S_OK);
     }},
    {"a node on link moved by a distance",
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.SideOf<IMireloFeatureNodeOnLinkGeometry>(u"P")->PutPosition(
                     nullptr, VARIANT_FALSE, 0.5),
                 S_OK);
     }},
    {"a node on link turned",
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.SideOf<IMireloFeatureRotation>(u"P")->put_Rotation(60), S_OK);
     }},
    {"a node on link feature's subtype set",
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.FeatureNamed(u"P")->put_SubtypeCode(2), S_OK);
     }},
    // Drawings.
    {"a drawing moved",
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.SideOf<IMireloFeatureDrawingGeometry>(u"W")->MoveTo(1, 2), S_OK);
     }},
    {"a drawing turned",
     [](UndoSwapRecordsTest& test) {
       ASSERT_EQ(test.SideOf<IMireloFeatureRotation>(u"W")->put_Rotation(30), S_OK);
     }},
};

}  // namespace

// Does nothing for a row without a preparation. Otherwise it must run before the helper that takes
// the change, so that the prepared value belongs to the state an undo returns to.
void UndoSwapRecordsTest::Prepare(const ChangeCase& c) {
  if (!c.prepare) return;
  // An ASSERT that fails inside the lambda leaves only the lambda. The wrapper stops here too, so
  // a half-prepared diagram isn't flushed.
  ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
  ASSERT_EQ(diagram_.As<IMireloNetImpl>()->FlushChanges(nullptr), S_OK);
}

TEST_P(UndoSwapRecordsTest, UndoAndRedoFlipTheDiagramBetweenItsTwoStates) {
  // The same holds one level up: a failure in Prepare would otherwise return here and let the
  // change run on the wrong starting state.
  ASSERT_NO_FATAL_FAILURE(Prepare(GetParam()));
  // The change is handed over as a function, so the helper decides when it runs and can look at
  // the diagram on either side of it.
  ExpectUndoAndRedoFlip([&] { GetParam().change(*this); });
}

TEST_P(UndoSwapRecordsTest, RollbackGivesBackTheDiagramBeforeTheSession) {
  ASSERT_NO_FATAL_FAILURE(Prepare(GetParam()));
  ExpectRollbackGivesBack([&] { GetParam().change(*this); });
}

TEST_P(UndoSwapRecordsTest, AfterASaveTheStoredRowsFollowUndoAndRedo) {
  ASSERT_NO_FATAL_FAILURE(Prepare(GetParam()));
  ExpectSavedRowsFollowUndoAndRedo([&] { GetParam().change(*this); });
}

INSTANTIATE_TEST_SUITE_P(Changes, UndoSwapRecordsTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // everything but letters and digits is dropped: "a link's vertex added"
                           // becomes "alinksvertexadded".
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) {
                             // The cast is needed because isalnum is undefined for negative
                             // values, which a plain char can have.
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

}  // namespace orvo::testing
