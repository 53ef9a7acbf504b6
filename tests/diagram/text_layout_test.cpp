// The text layout read into a loading diagram: each section kind places the
// element of its name, found in the diagram or made by the class the group
// section assigns it to; what the text names that is in neither, and every
// section the data ends inside, changes nothing; texts cut anywhere, without
// their END keywords or with odd tokens end without a fault.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "com/text.h"
#include "elements/element_kinds_fixture.h"
#include "elements/point_parts.h"
#include "support/comma_locale.h"
#include "support/dataset/interface_stubs.h"
#include "support/diagram/text_layout_blob.h"

namespace orvo::testing {
namespace {

// The shortest text of the number, "." whatever the locale.
std::string Number(double value) {
  // The longest shortest form of a double takes 24 characters, as in -2.2250738585072014e-308, so
  // 32 are enough. to_chars writes no terminating null, which is why the string is built up to
  // written.ptr.
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

std::string NameOf(IUnknown* element) {
  ComPtr<IMireloElement> named;
  BString name;
  // A null element, one without the element interface and one whose name cannot be read all give
  // "none". A link without its origin therefore reads "none-B".
  if (!element || FAILED(QueryInterfaceAs(element, &named)) || !named ||
      FAILED(named->get_Name(name.Put()))) {
    return "none";
  }
  return com::Utf16ToUtf8(name.View());
}

// A sublink standing in for that kind: it journals how the text layout
// attaches it.
class PlacedSubLink final : public KindElement,
                            public StubOf<PlacedSubLink, IMireloSubLink>,
                            public Delegating<PlacedSubLink, IMireloSubLinkImpl> {
 public:
  // 5 is the element type under which the tests look the sublink up.
  PlacedSubLink() : KindElement(5) {}

  // No reference link yet.
  HRESULT get_ReferenceLink(IMireloLink** link) override {
    *link = nullptr;
    return S_OK;
  }
  HRESULT Attach(IMireloLink* referenceLink, IMireloNode* origin, LONG, IMireloNode* extremity,
                 LONG) override {
    // Each call replaces the journal, so it tells the last attachment only, as in "on AB A-P". The
    // two LONG arguments are not recorded.
    journal = "on " + NameOf(referenceLink) + " " + NameOf(origin) + "-" + NameOf(extremity);
    return S_OK;
  }

  // What State() shows for S as long as no layout has attached it, and so what the cases that must
  // change nothing expect.
  std::string journal = "unplaced";

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    // The two sublink interfaces are looked for here first, because KindElement is only asked for
    // what this class does not add itself.
    if (FindInterface<IMireloSubLink, IMireloSubLinkImpl>(this, riid, out)) return S_OK;
    return KindElement::InternalQueryInterface(riid, out);
  }
};

// The diagram D1 of the element kinds' fixture with the nodes A (1, 1) and
// B (5, 1), the link AB, the drawing W, the node on link P and an element
// standing in for a sublink S; the classes "Stations", "Lines", "Drawings"
// and "Pins", which the group section may assign names to.
class TextLayoutTest : public ElementKindsTest {
 protected:
  void SetUp() override {
    ElementKindsTest::SetUp();
    drawings_ = NewElementClass(u"Drawings", 3);
    a_ = Node(u"A");
    // A and B stand at different points, so that the two ends of a link can be told apart in its
    // described shape.
    MoveTo(a_.Get(), 1, 1);
    b_ = Node(u"B");
    MoveTo(b_.Get(), 5, 1);
    ab_ = Link(u"AB");
    w_ = Make(drawings_, u"W");
    pins_ = NewElementClass(u"Pins", 4);
    p_ = Make(pins_, u"P");
    s_ = Held<PlacedSubLink>(new PlacedSubLink());
    ASSERT_EQ(s_->InitializeBare(BString(u"S").Get(), net_.Get()), S_OK);
  }
  void TearDown() override {
    // The test's own references go first, so that none of them outlives the base fixture's
    // tear-down.
    s_.Reset();
    a_ = b_ = ab_ = w_ = p_ = nullptr;
    ElementKindsTest::TearDown();
  }

  // Loads D1 with the text layout; the load answers S_OK however the text reads.
  void LoadLayout(std::u16string_view elementPart, std::u16string_view groupPart = u"") {
    // The load takes its text from the stored diagram, so the bytes have to be in place before
    // Load. A test may call this again to load the same diagram with another text.
    storedD1_->layout = TextLayoutBytes(elementPart, groupPart);
    ASSERT_EQ(net_->Load(1), S_OK);
    // The layout counts as loaded even when nothing in its text could be placed.
    EXPECT_TRUE(Diagram()->IsLayoutLoaded());
  }

  // The element of that type and name, described: where a node or drawing
  // stands and how it turns, a link's ends and shape, how the stand-ins were
  // attached; "none" when the diagram has no such element.
  std::string Describe(LONG elementType, std::u16string_view name) {
    // The types used here are 1 for a node, 2 for a link, 3 for a drawing, 4 for a node on link
    // and 5 for a sublink. Names are looked up within a type, so a node V and a drawing V are
    // different elements.
    ComPtr<IMireloElement> element;
    if (diagram_.As<IMireloNet>()->GetElementByName(elementType, BString(name).Get(),
                                                    element.Put()) != S_OK) {
      return "none";
    }
    // The cast holds only while every element of type 5 in these tests is a PlacedSubLink; a
    // sublink of another class would need its own branch ahead of it.
    if (elementType == 5) return static_cast<PlacedSubLink*>(Base(element.Get()))->journal;
    double rotation = 0;
    if (elementType == 4) {
      ComPtr<IMireloLink> link;
      element.As<IMireloNodeOnLink>()->get_ReferenceLink(link.Put());
      double position = 0;
      VARIANT_BOOL relative = VARIANT_FALSE;
      // GetPosition also tells whether the position is relative, but the description leaves that
      // out, so a case cannot check it.
      element.As<IMireloNodeOnLinkImpl>()->GetPosition(&position, &relative);
      element.As<IMireloFeatureRotation>()->get_Rotation(&rotation);
      return "on " + NameOf(link.Get()) + " at " + Number(position) + " rotation " +
             Number(rotation);
    }
    // Nodes and drawings hand out their point through different interfaces but are described in
    // the same form, for example "(12.5 -3) rotation 45".
    if (elementType == 1 || elementType == 3) {
      ComPtr<IPoint> point;
      if (elementType == 1) {
        element.As<IMireloFeatureNodeGeometry>()->get_Point(point.Put());
      } else {
        element.As<IMireloFeatureDrawingGeometry>()->get_Point(point.Put());
      }
      element.As<IMireloFeatureRotation>()->get_Rotation(&rotation);
      const auto [x, y] = CoordsOf(point.Get());
      return "(" + Number(x) + " " + Number(y) + ") rotation " + Number(rotation);
    }
    // What is left is described as a link, first its end nodes and then its vertices in order, as
    // in "A-B [(1 1)(10 20)(30 40)(5 1)]".
    ComPtr<IMireloNode> origin, extremity;
    ComPtr<IMireloLinkBaseImpl> ends = element.As<IMireloLinkBaseImpl>();
    ends->get_OriginNodeImpl(origin.Put());
    ends->get_ExtremityNodeImpl(extremity.Put());
    std::string text = NameOf(origin.Get()) + "-" + NameOf(extremity.Get()) + " [";
    ComPtr<IGeometry> shape;
    element.As<IMireloElementImpl>()->get_Geometry(nullptr, shape.Put());
    ComPtr<IPointCollection> points = shape.As<IPointCollection>();
    // Stays 0 when the shape has no point collection, and the description then ends in empty
    // brackets.
    LONG count = 0;
    if (points) points->get_PointCount(&count);
    for (LONG i = 0; i < count; ++i) {
      ComPtr<IPoint> vertex;
      points->get_Point(i, vertex.Put());
      const auto [x, y] = CoordsOf(vertex.Get());
      text += "(" + Number(x) + " " + Number(y) + ")";
    }
    return text + "]";
  }
  // The state of every element the tests follow, by "<type>:<name>".
  std::map<std::string, std::string> State() {
    // Absent elements are entered too, as "none", so an element that a layout makes unexpectedly
    // is a difference like any other.
    std::map<std::string, std::string> state;
    for (const auto& [type, name] : kFollowed) {
      state[std::to_string(type) + ":" + com::Utf16ToUtf8(name)] = Describe(type, name);
    }
    return state;
  }

  // N, L, Q and both elements named V do not exist after SetUp and can only come from a group
  // section. V is followed as node and as drawing, so one made with the wrong kind is seen.
  static constexpr std::pair<LONG, const char16_t*> kFollowed[] = {
      {1, u"A"}, {1, u"B"}, {1, u"N"}, {1, u"V"}, {2, u"AB"}, {2, u"L"},
      {3, u"W"}, {3, u"V"}, {4, u"P"}, {4, u"Q"}, {5, u"S"}};

  SchematicElementClass* drawings_ = nullptr;
  SchematicElementClass* pins_ = nullptr;
  ComPtr<IMireloElement> a_, b_, ab_, w_, p_;
  Held<PlacedSubLink> s_;
};

// ---------------------------------------------------------------------------
// Sections of each kind

struct SectionCase {
  const char* what;
  // The group part follows this text in the same data, and an open section reads on into it: an
  // END_NODE that stands only there still closes a node section begun here.
  std::u16string elementPart;
  std::u16string groupPart;
  // The followed elements that the layout changes, with what they become.
  std::map<std::string, std::string> changed;
};

// GoogleTest finds this overload by its name and prints the case's description; without it a
// failure would show the bytes of the struct.
void PrintTo(const SectionCase& c, std::ostream* out) { *out << c.what; }

// A coordinate or rotation that a section does not name becomes 0 and does not keep its old value:
// B stands at (5 1), and a section giving only X as 2 puts it at (2 0). Likewise a link section
// that names only its extremity B leaves AB without an origin, "none-B", with its first vertex at
// (0 0). Nearly every text opens with a title line, because a keyword right after the byte-order
// mark is not recognized.
const SectionCase kSections[] = {
    {"a node placed and turned",
     u"Title\nBEGIN_NODE\nFObjectName\t\"A\"\nFXPosition\t12.5\nFYPosition\t-3\nFRotation\t45\n"
     u"END_NODE\n",
     u"",
     {{"1:A", "(12.5 -3) rotation 45"}}},
    {"a later key of a kind replaces an earlier one",
     u"Title\nBEGIN_NODE\nFXPosition\t1\nFObjectName\t\"B\"\nFXPosition\t2\nEND_NODE\n",
     u"",
     {{"1:B", "(2 0) rotation 0"}}},
    {"a drawing placed and turned",
     u"Title\nBEGIN_DRAWING\nFObjectName\t\"W\"\nFXPosition\t7\nFYPosition\t8\nFRotation\t90\n"
     u"END_DRAWING\n",
     u"",
     {{"3:W", "(7 8) rotation 90"}}},
    {"a link's vertices between its two stand-in end points, and its ends",
     u"Title\nBEGIN_LINK\nFObjectName\t\"AB\"\nFOriginNode\tNODE (\"A\")\n"
     u"FExtremityNode\tNODE (\"B\")\nFLinkPoint\t10\t20\nFLinkPoint\t30\t40\nEND_LINK\n",
     u"",
     // The first and last vertex stand in for the end points, which the link
     // draws from its end nodes.
     {{"2:AB", "A-B [(1 1)(10 20)(30 40)(5 1)]"}}},
    {"a node on link on its link at its position",
     u"Title\nBEGIN_NODE_ON_LINK\nFObjectName\t\"P\"\nLINK (\"AB\") 0.25  F_RELATIVE\n"
     u"FRotation\t10\nEND_NODE_ON_LINK\n",
     u"",
     {{"4:P", "on AB at 0.25 rotation 10"}}},
    {"a node on link made by the class the group assigns it to",
     u"Title\nBEGIN_NODE_ON_LINK\nFObjectName\t\"Q\"\nLINK (\"AB\") 0.75  F_RELATIVE\n"
     u"END_NODE_ON_LINK\n",
     u"BEGIN_OBJECTS_INTO_GROUP\nGROUP (\"Pins\")\tNODE (\"Q\")\nEND_OBJECTS_INTO_GROUP\n",
     {{"4:Q", "on AB at 0.75 rotation 0"}}},
    {"a node on link without a link name changes nothing",
     u"Title\nBEGIN_NODE_ON_LINK\nFObjectName\t\"P\"\nLINK (\"\") 0.25  F_RELATIVE\n"
     u"END_NODE_ON_LINK\n",
     u"",
     {}},
    {"a sublink on its link between a node and a node on link",
     u"Title\nBEGIN_SUBLINK\nFObjectName\t\"S\"\nLINK (\"AB\")\tNODE (\"A\")\tNODE (\"P\")\n"
     u"END_SUBLINK\n",
     u"",
     {{"5:S", "on AB A-P"}}},
    {"a sublink missing an end changes nothing",
     u"Title\nBEGIN_SUBLINK\nFObjectName\t\"S\"\nLINK (\"AB\")\tNODE (\"A\")\tX\nEND_SUBLINK\n",
     u"",
     {}},
    {"every section of one text",
     u"Title\nBEGIN_NODE\nFObjectName\t\"A\"\nFXPosition\t2\nEND_NODE\n"
     u"BEGIN_DRAWING\nFObjectName\t\"W\"\nFYPosition\t3\nEND_DRAWING\n"
     u"BEGIN_LINK\nFObjectName\t\"AB\"\nFExtremityNode\tNODE (\"B\")\nEND_LINK\n",
     u"",
     {{"1:A", "(2 0) rotation 0"}, {"3:W", "(0 3) rotation 0"}, {"2:AB", "none-B [(0 0)(5 1)]"}}},
    {"a keyword straight after the byte-order mark is not one",
     u"BEGIN_NODE\nFObjectName\t\"A\"\nFXPosition\t9\nEND_NODE\n",
     u"",
     {}},
    {"a name neither in the diagram nor in the group section",
     u"Title\nBEGIN_NODE\nFObjectName\t\"N\"\nFXPosition\t9\nEND_NODE\n",
     u"",
     {}},
    {"a section without its END keyword",
     u"Title\nBEGIN_NODE\nFObjectName\t\"A\"\nFXPosition\t9\n",
     u"",
     {}},
    {"a section whose END keyword stands in the group part",
     u"Title\nBEGIN_NODE\nFObjectName\t\"A\"\nFXPosition\t9\n",
     u"END_NODE\n",
     {{"1:A", "(9 0) rotation 0"}}},
    {"an unbalanced quote takes the name to the end of the data",
     u"Title\nBEGIN_NODE\nFObjectName\t\"A\nFXPosition\t9\nEND_NODE\n",
     u"",
     {}},
    {"a number beyond the range of doubles",
     u"Title\nBEGIN_NODE\nFObjectName\t\"A\"\nFXPosition\t1e999\nEND_NODE\n",
     u"",
     {{"1:A", "(inf 0) rotation 0"}}},
    {"nodes, links and drawings made by the classes the group assigns them to",
     u"Title\nBEGIN_NODE\nFObjectName\t\"N\"\nFXPosition\t4\nEND_NODE\n"
     u"BEGIN_LINK\nFObjectName\t\"L\"\nFOriginNode\tNODE (\"A\")\nFExtremityNode\tNODE (\"N\")\n"
     u"END_LINK\n"
     u"BEGIN_DRAWING\nFObjectName\t\"V\"\nFYPosition\t6\nEND_DRAWING\n",
     u"BEGIN_OBJECTS_INTO_GROUP\nGROUP (\"Stations\")\tNODE (\"N\")\n"
     u"GROUP (\"Lines\")\tLINK (\"L\")\nGROUP (\"Drawings\")\tDRAWING (\"V\")\n"
     u"END_OBJECTS_INTO_GROUP\n",
     {{"1:N", "(4 0) rotation 0"}, {"2:L", "A-N [(1 1)(4 0)]"}, {"3:V", "(0 6) rotation 0"}}},
    {"a member on a line of its own after CR LF is lost",
     u"Title\nBEGIN_NODE\nFObjectName\t\"N\"\nEND_NODE\n",
     u"BEGIN_OBJECTS_INTO_GROUP\r\nGROUP (\"Stations\")\r\nNODE (\"N\")\r\n"
     u"END_OBJECTS_INTO_GROUP\r\n",
     {}},
    {"only the first group section is read",
     u"Title\nBEGIN_NODE\nFObjectName\t\"N\"\nEND_NODE\n",
     u"BEGIN_OBJECTS_INTO_GROUP\nEND_OBJECTS_INTO_GROUP\nBEGIN_OBJECTS_INTO_GROUP\n"
     u"GROUP (\"Stations\")\tNODE (\"N\")\nEND_OBJECTS_INTO_GROUP\n",
     {}},
    {"a class of another kind makes an element the section removes again",
     u"Title\nBEGIN_DRAWING\nFObjectName\t\"V\"\nEND_DRAWING\n",
     u"BEGIN_OBJECTS_INTO_GROUP\nGROUP (\"Stations\")\tDRAWING (\"V\")\n"
     u"END_OBJECTS_INTO_GROUP\n",
     {}},
};

class TextLayoutSectionTest : public TextLayoutTest,
                              public ::testing::WithParamInterface<SectionCase> {};

TEST_P(TextLayoutSectionTest, PlacesWhatItsSectionsNameAndNothingElse) {
  // The expectation starts from the real state before the load, so a case lists only what changes
  // and everything else is compared as well. When a section moves A from (1 1) to (12.5 -3), only
  // "1:A" may differ; the other ten entries have to stay, the shape of AB among them.
  std::map<std::string, std::string> expected = State();
  // A key in changed has to match an entry of kFollowed. Any other key would be added to the
  // expectation here, and State() would never give it.
  for (const auto& [element, state] : GetParam().changed) expected[element] = state;
  LoadLayout(GetParam().elementPart, GetParam().groupPart);
  EXPECT_EQ(State(), expected);
}

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores.
// Two descriptions that differ only in spaces or punctuation would collide here: "a node placed
// and turned" becomes "anodeplacedandturned".
INSTANTIATE_TEST_SUITE_P(Sections, TextLayoutSectionTest, ::testing::ValuesIn(kSections),
                         [](const ::testing::TestParamInfo<SectionCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) {
                             // std::isalnum is undefined for negative values, which a plain char
                             // may have, hence the cast.
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

// ---------------------------------------------------------------------------

TEST_F(TextLayoutTest, NumbersReadTheirPointWhateverTheLocaleAndTheLocaleStays) {
  CommaLocale locale;
  // Under a locale with a decimal point the test would pass without showing anything, so it is
  // skipped.
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  // A null locale only asks for the current one. The name is copied because a later setlocale call
  // may overwrite the string it points to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  LoadLayout(u"Title\nBEGIN_NODE\nFObjectName\t\"A\"\nFXPosition\t12,5\nFYPosition\t0.5\n"
             u"END_NODE\n");
  // The number ends at the comma, so "12,5" is 12 while "0.5" stays 0.5. Reading by the comma
  // locale would give 12.5 and 0.
  EXPECT_EQ(Describe(1, u"A"), "(12 0.5) rotation 0");
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST_F(TextLayoutTest, OnlyClassesWithoutAQueryOfTheirOwnOrTheirParentsTakeMembers) {
  SchematicElementClass* queried = NewElementClass(u"Queried", 1);
  // The class has the same element type as the node sections need, so the query is what keeps N
  // from being made.
  ASSERT_EQ(Public(queried)->put_QuerySQLRequest(BString(u"SELECT 1").Get()), S_OK);
  // A child class without a query of its own answers its parent's.
  SchematicElementClass* child = NewElementClass(u"Child", 1);
  ASSERT_EQ(Public(child)->putref_Parent(Public(queried)), S_OK);
  // Both rounds load the same kind of text into the same diagram; with the class "Stations" in the
  // group section it would make the node N.
  for (const char16_t* owner : {u"Queried", u"Child"}) {
    SCOPED_TRACE(com::Utf16ToUtf8(owner));
    LoadLayout(u"Title\nBEGIN_NODE\nFObjectName\t\"N\"\nEND_NODE\n",
               u"BEGIN_OBJECTS_INTO_GROUP\nGROUP (\"" + std::u16string(owner) +
                   u"\")\tNODE (\"N\")\nEND_OBJECTS_INTO_GROUP\n");
    EXPECT_EQ(Describe(1, u"N"), "none");
  }
}

TEST_F(TextLayoutTest, AReassignedNameTakesItsLastClassAndLetsGoOfTheFirst) {
  // Stations alone would leave no V, since it makes an element of another kind that the section
  // removes again. The later line for Drawings replaces it, and the drawing gets (0 0) because its
  // section names no coordinates.
  LoadLayout(u"Title\nBEGIN_DRAWING\nFObjectName\t\"V\"\nEND_DRAWING\n",
             u"BEGIN_OBJECTS_INTO_GROUP\nGROUP (\"Stations\")\tDRAWING (\"V\")\n"
             u"GROUP (\"Drawings\")\tDRAWING (\"V\")\nEND_OBJECTS_INTO_GROUP\n");
  EXPECT_EQ(Describe(3, u"V"), "(0 0) rotation 0");
  // The classes the tables held are let go of with the import (LeakSanitizer
  // and the fixture's tear-down tell).
}

TEST_F(TextLayoutTest, TextsCutAtEveryUnitEndAndChangeNoMoreThanTheWholeText) {
  const std::u16string elementPart =
      u"Title\nBEGIN_NODE\nFObjectName\t\"N\"\nFXPosition\t4\nEND_NODE\n"
      u"BEGIN_LINK\nFObjectName\t\"L\"\nFOriginNode\tNODE (\"A\")\nFLinkPoint\t1\t2\nEND_LINK\n"
      u"BEGIN_NODE_ON_LINK\nFObjectName\t\"P\"\nLINK (\"AB\") 0.5  F_RELATIVE\n"
      u"END_NODE_ON_LINK\nBEGIN_SUBLINK\nFObjectName\t\"S\"\nLINK (\"AB\")\tNODE (\"A\")\t"
      u"NODE (\"B\")\nEND_SUBLINK\n";
  const std::u16string groupPart =
      u"BEGIN_OBJECTS_INTO_GROUP\nGROUP (\"Stations\")\tNODE (\"N\")\nGROUP (\"Lines\")\t"
      u"LINK (\"L\")\nEND_OBJECTS_INTO_GROUP\n";
  const std::vector<BYTE> whole = TextLayoutBytes(elementPart, groupPart);
  // The cut moves by one byte, so odd sizes also split a UTF-16 unit in half. The sizes run from
  // an empty layout up to and including the whole text, which is therefore the last one loaded.
  for (size_t size = 0; size <= whole.size(); ++size) {
    SCOPED_TRACE(size);
    storedD1_->layout = std::vector<BYTE>(whole.begin(), whole.begin() + size);
    // For the shortened texts only the result of the load is checked; the positions are looked at
    // once, after the loop.
    ASSERT_EQ(net_->Load(1), S_OK);
  }
  // These describe the load of the uncut text. N is made by Stations and its section gives only X,
  // hence (4 0).
  EXPECT_EQ(Describe(1, u"N"), "(4 0) rotation 0");
  EXPECT_EQ(Describe(4, u"P"), "on AB at 0.5 rotation 0");
  EXPECT_EQ(Describe(5, u"S"), "on AB A-B");
}

TEST_F(TextLayoutTest, OddTokensAndLongNamesEndWithoutEffect) {
  const std::u16string longName(100000, u'n');
  // Among them are a key without its value, a lone quote, empty names, an opening parenthesis that
  // is never closed, sections without an END keyword and a last keyword without a line end.
  const std::u16string texts[] = {
      u"T\nBEGIN_NODE\nFObjectName\nEND_NODE\n",
      u"T\nBEGIN_NODE\nF\tX\t\"\nE\nEND_NODE\nBEGIN_LINK\nFObjectName\t\"\"\nEND_LINK\n",
      u"T\nBEGIN_NODE_ON_LINK\nLINK (\nFObjectName\t\"P\"\nEND_NODE_ON_LINK\n",
      u"T\nBEGIN_SUBLINK\nLINK (\nEND_SUBLINK\nBEGIN_LINK\nFLinkPoint\n",
      u"T\nBEGIN_NODE\nFObjectName\t\"" + longName + u"\"\nEND_NODE\n",
      u"T\nBEGIN_DRAWING\nFObjectName\t\"\"\nEND_DRAWING",
  };
  // Taken once before the first load, so a change made by one text would also show in the rounds
  // after it.
  const std::map<std::string, std::string> before = State();
  for (const std::u16string& text : texts) {
    // The group part is odd as well: one line has an empty class and an empty member, and another
    // breaks off after its parenthesis. It also assigns the long name to Stations, a name that
    // State() does not follow.
    LoadLayout(text, u"BEGIN_OBJECTS_INTO_GROUP\nGROUP (\"Stations\")\tNODE (\"" + longName +
                         u"\")\nGROUP (\"\")\tNODE (\"\")\nGROUP (\nEND_OBJECTS_INTO_GROUP");
    EXPECT_EQ(State(), before);
  }
}

}  // namespace
}  // namespace orvo::testing
