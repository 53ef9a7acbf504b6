// The ends a sublink may run between, on feature doubles of a link and of
// nodes on links.
#include "diagram/create_fixture.h"
#include "support/elements/element_doubles.h"

namespace orvo::testing {
namespace {

// A feature double of a link with two end features, and of a node on link.
class EndsLink final : public Unknown, public StubOf<EndsLink, IMireloFeatureLink> {
 public:
  IMireloFeatureNode* origin = nullptr;     // uncounted
  IMireloFeatureNode* extremity = nullptr;  // uncounted
  HRESULT get_OriginNode(IMireloFeatureNode** node) override {
    // The temporary ComPtr takes a reference and CopyTo passes one on, so the caller can release
    // what it gets although the double itself counts nothing.
    return ComPtr<IMireloFeatureNode>(origin).CopyTo(node);
  }
  HRESULT get_ExtremityNode(IMireloFeatureNode** node) override {
    return ComPtr<IMireloFeatureNode>(extremity).CopyTo(node);
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeatureLink>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

class OnLink final : public Unknown, public StubOf<OnLink, IMireloFeatureNodeOnLink> {
 public:
  // Whoever sets this keeps the link alive for as long as the double may be asked for it.
  IMireloFeatureLink* link = nullptr;  // uncounted
  HRESULT get_ReferenceLink(IMireloFeatureLink** reference) override {
    return ComPtr<IMireloFeatureLink>(link).CopyTo(reference);
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeatureNodeOnLink>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

using CreateSubLinkEndsTest = CreationTest;

// The link and the points on it are doubles, while its two ends are stations made in the diagram.
// The check is called directly, so no sublink or row comes of any case.
TEST_F(CreateSubLinkEndsTest, ASublinkRunsBetweenTwoPointsOfItsLinkNeverFromAnEndToItself) {
  Held<EndsLink> link(new EndsLink());
  // Left without ends, as it serves only as a link different from the one checked.
  Held<EndsLink> other(new EndsLink());
  ComPtr<IMireloFeatureNode> origin = NewStation(u"A").As<IMireloFeatureNode>();
  ComPtr<IMireloFeatureNode> extremity = NewStation(u"B").As<IMireloFeatureNode>();
  // The doubles hold bare pointers, so the ComPtrs above must outlive the checks below.
  link->origin = origin.Get();
  link->extremity = extremity.Get();
  Held<OnLink> onLink(new OnLink());
  onLink->link = link.Get();
  Held<OnLink> onOther(new OnLink());
  onOther->link = other.Get();
  IMireloFeature* const o = origin.Get();
  IMireloFeature* const e = extremity.Get();
  IMireloFeature* const p = onLink.Get();
  IMireloFeature* const q = onOther.Get();
  struct EndsCase {
    const char* what;
    IMireloFeature* from;
    IMireloFeature* to;
    HRESULT expected;
  };
  // Both ends must belong to the link, in either direction, and must differ. One good end does not
  // make up for a bad one: q to e is refused though e is the link's extremity, because q names the
  // other link as its reference.
  const EndsCase cases[] = {
      {"origin to extremity", o, e, S_OK},
      {"extremity to origin", e, o, S_OK},
      {"origin to origin", o, o, E_INVALIDARG},
      {"extremity to extremity", e, e, E_INVALIDARG},
      {"a node on the link to its extremity", p, e, S_OK},
      {"the origin to a node on the link", o, p, S_OK},
      {"a node on another link", q, e, E_INVALIDARG},
      {"to a node on another link", o, q, E_INVALIDARG},
      {"a node that is no end", NewStation(u"C").Get(), e, E_INVALIDARG},
  };
  for (const EndsCase& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(CheckSubLinkEnds(link.Get(), test.from, test.to), test.expected);
  }
}

}  // namespace
}  // namespace orvo::testing
