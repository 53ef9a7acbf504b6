// The reduction of one node on feature doubles: a diagram may hand out two
// objects for one feature, so the ends of a link are told apart by their
// object ID and class, never by the objects alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/text.h"
#include "frame/enum_interface.h"
#include "interfaces/enumerators.h"
#include "operations/node_reduction.h"
#include "support/dataset/interface_stubs.h"
#include "support/elements/element_doubles.h"
#include "support/geodatabase/source_class_double.h"

namespace orvo::testing {
namespace {

// What a feature double is: its name, object ID and class, and the journal
// of the deletions and end moves made on it.
struct Identity {
  const char16_t* name;
  LONG oid;
  IObjectClass* featureClass;  // uncounted
  std::vector<std::string>* journal;
};

template <class Self, class Feature>
class FeatureDouble : public Unknown, public StubOf<Self, Feature> {
 public:
  explicit FeatureDouble(Identity identity) : identity_(identity) {}
  HRESULT get_Name(BSTR* name) override { return BString(identity_.name).CopyTo(name); }
  HRESULT get_OID(LONG* oid) override {
    *oid = identity_.oid;
    return S_OK;
  }
  HRESULT get_Class(IObjectClass** featureClass) override {
    return ComPtr<IObjectClass>(identity_.featureClass).CopyTo(featureClass);
  }
  HRESULT Delete() override {
    Journal("delete");
    return S_OK;
  }

 protected:
  void Journal(const std::string& what) {
    identity_.journal->push_back(what + " " + com::Utf16ToUtf8(identity_.name));
  }

 private:
  Identity identity_;
};

class NodeDouble final : public FeatureDouble<NodeDouble, IMireloFeatureNode>,
                         public StubOf<NodeDouble, IMireloFeatureNodeGeometry> {
 public:
  NodeDouble(Identity identity, double x, double y) : FeatureDouble(identity), x_(x), y_(y) {}
  using FeatureDouble::get_Name;
  std::vector<IMireloFeatureLink*> links;  // uncounted

  HRESULT get_IncidentFeatureLinks(LONG, IEnumMireloFeatureLink** found) override {
    using LinkEnum = EnumInterface<IEnumMireloFeatureLink, IMireloFeatureLink, 3>;
    return MakeFilledEnumerator<LinkEnum>(
        [&](LinkEnum& made) {
          for (IMireloFeatureLink* link : links) made.Add(link);
        },
        found);
  }
  HRESULT QueryCoords(double* x, double* y) override {
    *x = x_;
    *y = y_;
    return S_OK;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeatureNode, IMireloFeature, IMireloFeatureNodeGeometry>(this, riid,
                                                                                       out)) {
      return S_OK;
    }
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  double x_;
  double y_;
};

class LinkDouble final : public FeatureDouble<LinkDouble, IMireloFeatureLink> {
 public:
  LinkDouble(Identity identity, NodeDouble* origin, NodeDouble* extremity)
      : FeatureDouble(identity), origin_(origin), extremity_(extremity) {}

  HRESULT get_OriginNode(IMireloFeatureNode** node) override {
    return ComPtr<IMireloFeatureNode>(origin_).CopyTo(node);
  }
  HRESULT get_ExtremityNode(IMireloFeatureNode** node) override {
    return ComPtr<IMireloFeatureNode>(extremity_).CopyTo(node);
  }
  HRESULT putref_OriginNode(IMireloFeatureNode* node) override { return Moved("origin", node); }
  HRESULT putref_ExtremityNode(IMireloFeatureNode* node) override {
    return Moved("extremity", node);
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeatureLink, IMireloFeature>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  HRESULT Moved(const char* end, IMireloFeatureNode* node) {
    BString name;
    node->get_Name(name.Put());
    Journal(std::string("move the ") + end + " to " + com::Utf16ToUtf8(name.View()) + ":");
    return S_OK;
  }

  NodeDouble* origin_;     // uncounted
  NodeDouble* extremity_;  // uncounted
};

// N at (0, 0) has two links: "NA" to A at (5, 0), and "NM" to M, which stands
// on N and has N's object ID in the class the case gives. Whatever their
// distance, the ends of NM are one node when they are one feature: then NM is
// a loop, never the shortest, and goes with N once NA took N's place; else NM
// is the shortest and its far end M takes NA.
TEST(NodeReductionTest, TheEndsOfALinkAreOneNodeWhenTheyHaveOneObjectIdAndClass) {
  struct Case {
    const char* what;
    bool sameClass;
    std::vector<std::string> journal;
    const char* link;
  };
  const Case cases[] = {
      {"another object of N's ID and class", true,
       {"delete NM", "delete NA", "delete N"}, "NA"},
      {"an object of N's ID in another class", false,
       {"move the origin to M: NA", "delete NM", "delete N"}, "NM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> journal;
    // Classes of features: only their identity is looked at.
    const ComPtr<SourceClassDouble> stations = SourceClassDouble::Make();
    const ComPtr<SourceClassDouble> others = SourceClassDouble::Make();
    IObjectClass* const mClass = c.sameClass ? stations.Get() : others.Get();
    Held<NodeDouble> n(new NodeDouble({u"N", 7, stations.Get(), &journal}, 0, 0));
    Held<NodeDouble> m(new NodeDouble({u"M", 7, mClass, &journal}, 0, 0));
    Held<NodeDouble> a(new NodeDouble({u"A", 8, stations.Get(), &journal}, 5, 0));
    Held<LinkDouble> toA(new LinkDouble({u"NA", 1, others.Get(), &journal}, n.Get(), a.Get()));
    Held<LinkDouble> toM(new LinkDouble({u"NM", 2, others.Get(), &journal}, n.Get(), m.Get()));
    n->links = {toA.Get(), toM.Get()};

    NameList nodes;
    NameList links;
    NodeReduction(nullptr, true, &nodes, &links).Reduce(n.Get(), nullptr);
    EXPECT_EQ(journal, c.journal);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(com::Utf16ToUtf8(links.front().View()), c.link);
  }
}

// A link with no far end has no length: however the links come, the one to
// A (5 away) is the shortest, and the endless one is moved onto A.
TEST(NodeReductionTest, ALinkWithAnEndMissingIsNeverTheShortest) {
  for (const bool endlessFirst : {true, false}) {
    SCOPED_TRACE(endlessFirst ? "the endless link first" : "the endless link last");
    std::vector<std::string> journal;
    const ComPtr<SourceClassDouble> stations = SourceClassDouble::Make();
    const ComPtr<SourceClassDouble> lines = SourceClassDouble::Make();
    Held<NodeDouble> n(new NodeDouble({u"N", 7, stations.Get(), &journal}, 0, 0));
    Held<NodeDouble> a(new NodeDouble({u"A", 8, stations.Get(), &journal}, 5, 0));
    Held<LinkDouble> toA(new LinkDouble({u"NA", 1, lines.Get(), &journal}, n.Get(), a.Get()));
    Held<LinkDouble> endless(new LinkDouble({u"NX", 2, lines.Get(), &journal}, n.Get(), nullptr));
    n->links = endlessFirst ? std::vector<IMireloFeatureLink*>{endless.Get(), toA.Get()}
                            : std::vector<IMireloFeatureLink*>{toA.Get(), endless.Get()};

    NameList nodes;
    NameList links;
    NodeReduction(nullptr, true, &nodes, &links).Reduce(n.Get(), nullptr);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"move the origin to A: NX", "delete NA", "delete N"}));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(com::Utf16ToUtf8(links.front().View()), "NA");
  }
}

}  // namespace
}  // namespace orvo::testing
