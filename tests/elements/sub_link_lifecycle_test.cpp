// Sublinks from their attributes and their stored rows, the columns they
// write, the reference link's change through the journal, their end names
// kept and restored, and their removal, also once they lost their reference
// link (run under the address sanitizer, these show that nothing is used
// after it is freed, and under the leak checker that nothing is kept).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "com/text.h"
#include "elements/element_columns.h"
#include "interfaces/error_codes.h"
#include "sub_link_fixture.h"

namespace orvo::testing {
namespace {

// Takes sublinks through their life: made from attributes, attached by the fixture or loaded from
// a feature, then refreshed, stored, flushed and removed. The tests share the fixture's network,
// its class "Pieces", the nodes A and B and the link L, and look up names among the elements
// already made, so what a sublink refers to has to exist before it. An announced change waits as a
// pending bit until FlushChanges commits it, while a load only marks change bits. The helpers read
// a sublink back through its interfaces and give an empty string where there is no node or link.
class SubLinkLifeTest : public SubLinkTest {
 protected:
  // A new sublink made as a load makes it, from its attributes.
  ComPtr<IMireloElement> FromAttributes(std::u16string_view name,
                                        std::vector<Held<ValueAttribute>> attributes,
                                        HRESULT* result = nullptr) {
    MireloElementObject* made = nullptr;
    // 5 is the number the fixture gave the class "Pieces"; IsRegistered is asked with the same
    // number for sublinks.
    EXPECT_EQ(LibraryElementFactory().newElement(5, &made), S_OK);
    ComPtr<IMireloElement> element;
    // Held before the initialization runs, so the element has an owner on the failing path as
    // well.
    element.Attach(made->AsElement());
    const HRESULT hr = made->InitializeWithAttributes(BString(name).Get(), net_.Get(), pieces_,
                                                      AttributeList(std::move(attributes)).Get());
    // The code is handed out instead of being asserted here, and the element is returned even
    // after a failure, so that a test can look at what a failed initialization left behind.
    if (result) *result = hr;
    return element;
  }
  static std::string EndName(IMireloElement* piece, bool origin) {
    ComPtr<IMireloNode> node;
    LONG port = 0;
    ComPtr<IMireloLinkBaseImpl> ends = ComPtr<IMireloElement>(piece).As<IMireloLinkBaseImpl>();
    // The port is taken only because the call asks for a place to put it. The result code is not
    // looked at: an end without a node leaves `node` null and the name empty.
    origin ? ends->GetOriginImpl(node.Put(), &port) : ends->GetExtremityImpl(node.Put(), &port);
    BString name;
    if (ComPtr<IMireloElement> element = node.As<IMireloElement>()) element->get_Name(name.Put());
    return com::Utf16ToUtf8(name.View());
  }
  static std::string ReferenceName(IMireloElement* piece) {
    ComPtr<IMireloLink> link;
    ComPtr<IMireloElement>(piece).As<IMireloSubLink>()->get_ReferenceLink(link.Put());
    BString name;
    if (ComPtr<IMireloElement> element = link.As<IMireloElement>()) element->get_Name(name.Put());
    return com::Utf16ToUtf8(name.View());
  }
  // The references held on an object, its own test's included.
  static ULONG ReferencesOn(IUnknown* object) {
    // The pair leaves the count as it was: Release returns what remains after giving back the
    // reference just taken. Such a number is good for comparing before and after, not as an exact
    // value.
    object->AddRef();
    return object->Release();
  }
  // The sublinks the link lists, by name.
  static std::vector<std::string> ListedOn(IMireloElement* link) {
    ComPtr<IEnumMireloSubLink> listed;
    std::vector<std::string> names;
    // A failed call gives the same empty list as a link without sublinks.
    if (FAILED(ComPtr<IMireloElement>(link).As<IMireloReferenceLink>()->get_SubLinks(
            listed.Put()))) {
      return names;
    }
    ComPtr<IMireloSubLink> item;
    // The end of the list shows as a code other than S_OK; the check of `item` also stops the loop
    // should a success bring no object.
    while (listed->Next(item.Put()) == S_OK && item) {
      BString name;
      item.As<IMireloElement>()->get_Name(name.Put());
      names.push_back(com::Utf16ToUtf8(name.View()));
    }
    return names;
  }
};

using NameList = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Attributes

TEST_F(SubLinkLifeTest, TheAttributesGiveTheReferenceLinkAndTheEndsNodesOrNodesOnLinks) {
  ComPtr<IMireloElement> pin = Pin(u"P", l_.Get(), 0.5);
  // Starts as a failure, so the S_OK expected below must have been written by the initialization.
  HRESULT result = E_UNEXPECTED;
  ComPtr<IMireloElement> piece = FromAttributes(
      u"S1",
      {MakeValueAttribute(u"ReferenceLink", Variant(u"L")),
       MakeValueAttribute(u"OriginNode", Variant(u"A")),
       MakeValueAttribute(u"ExtremityNode", Variant(u"P")),
       MakeValueAttribute(u"OriginPortNumber", Variant(LONG{3}))},
      &result);
  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(ReferenceName(piece.Get()), "L");
  EXPECT_EQ(EndName(piece.Get(), true), "A");
  EXPECT_EQ(EndName(piece.Get(), false), "P");
  EXPECT_EQ(ListedOn(l_.Get()), (NameList{"S1"}));
  EXPECT_TRUE(IsRegistered(5, u"S1"));
  LONG port = 0;
  piece.As<IMireloLink>()->get_OriginPortNumber(&port);
  EXPECT_EQ(port, 3);
  // The sublink is L cut to its ends: P at 0.5 of a length of 100 lies at x = 50, so the vertex at
  // 40 stays and the one at 60 falls away.
  EXPECT_EQ(PointsOf(piece.Get()), (PointList{{0, 0}, {40, 0}, {50, 0}}));
  // Nothing was announced: the changes are marked for the row.
  EXPECT_EQ(Base(piece.Get())->PendingBits(), 0u);
  // Masked, so that other change bits may be set as well; these three must all be there.
  EXPECT_EQ(Base(piece.Get())->ChangeBits() & (changed::kReferenceLink | changed::kLinkOrigin |
                                               changed::kSecondGroup),
            changed::kReferenceLink | changed::kLinkOrigin | changed::kSecondGroup);
}

TEST_F(SubLinkLifeTest, NamesOfNothingAreKeptNoNodeIsMadeAndAFailureDoesNotStopTheWalk) {
  // The failing attribute comes first in the list, so the two names found kept further down show
  // that the walk went on after it.
  Held<ValueAttribute> failing = MakeValueAttribute(u"OriginNode", Variant(u"A"));
  failing->result = E_UNEXPECTED;
  // Starts as a success, so the failure expected below can only come from the attribute.
  HRESULT result = S_OK;
  ComPtr<IMireloElement> piece = FromAttributes(
      u"S1",
      {failing, MakeValueAttribute(u"ReferenceLink", Variant(u"Nowhere")),
       MakeValueAttribute(u"ExtremityNode", Variant(u"Nobody"))},
      &result);
  EXPECT_EQ(result, E_UNEXPECTED);
  ASSERT_TRUE(piece);
  EXPECT_EQ(ReferenceName(piece.Get()), "");
  EXPECT_EQ(EndName(piece.Get(), false), "");
  EXPECT_FALSE(IsRegistered(1, u"Nobody"));
  // The row keeps the names asked for.
  Held<RecordingFeature> feature = MakeRecordingFeature();
  // The sublink's own feature is a different object from the row it stores to, so the journal
  // searched below holds only what went to that row.
  ASSERT_EQ(piece.As<IMireloElementImpl>()->putref_Feature(feature.Get()), S_OK);
  Held<RecordingFeature> row = MakeRecordingFeature();
  ASSERT_EQ(piece.As<IMireloElementImpl>()->StoreToRow(nullptr, row.Get(), VARIANT_FALSE), S_OK);
  const auto& journal = row->journal;
  // Column 20 takes the reference link's name and column 16 the extremity's, although neither name
  // led to an object.
  EXPECT_NE(std::find(journal.begin(), journal.end(), "row 20=BSTR Nowhere"), journal.end());
  EXPECT_NE(std::find(journal.begin(), journal.end(), "row 16=BSTR Nobody"), journal.end());
  // A values-only store leaves the column alone.
  row->journal.clear();
  ASSERT_EQ(piece.As<IMireloElementImpl>()->StoreToRow(nullptr, row.Get(), VARIANT_TRUE), S_OK);
  EXPECT_EQ(std::find(row->journal.begin(), row->journal.end(), "row 20=BSTR Nowhere"),
            row->journal.end());
}

TEST_F(SubLinkLifeTest, ARefreshKeepsTheReferenceLinkAndReconnectsTheEndsItNames) {
  // M is a real link, so L staying in place below comes from the refresh and not from a name that
  // leads nowhere.
  ComPtr<IMireloElement> m = Link(u"M");
  ComPtr<IMireloElement> piece = SubLink(u"S1", l_.Get(), a_.Get(), b_.Get());
  ASSERT_EQ(piece.As<IMireloElementImpl>()->ApplyAttribute(
                AttributeList({MakeValueAttribute(u"ReferenceLink", Variant(u"M")),
                               MakeValueAttribute(u"ExtremityNode", Variant(u"A"))})
                    .Get(),
                nullptr),
            S_OK);
  EXPECT_EQ(ReferenceName(piece.Get()), "L");
  EXPECT_EQ(EndName(piece.Get(), false), "A");
  // The extremity went from B to A and waits for a flush; the reference link was not touched, so
  // its bit must stay clear.
  EXPECT_EQ(Base(piece.Get())->PendingBits() & pending::kSecond, pending::kSecond);
  EXPECT_EQ(Base(piece.Get())->PendingBits() & pending::kReferenceLink, 0u);
  EXPECT_EQ(piece.As<IMireloElementImpl>()->ApplyAttribute(nullptr, nullptr), S_OK);
}

// ---------------------------------------------------------------------------
// Rows and the journal

TEST_F(SubLinkLifeTest, TheRowsTakeTheReferenceLinksNameAndTheFeatureOnlyANonEmptyOne) {
  ComPtr<IMireloElement> piece = SubLink(u"S1", l_.Get(), a_.Get(), b_.Get());
  Held<RecordingFeature> row = MakeRecordingFeature();
  ASSERT_EQ(piece.As<IMireloElementImpl>()->FillFeatureRow(row.Get()), S_OK);
  // The whole journal is compared, so an extra write or another order fails too: the shape first,
  // then the reference link, then the ends with their ports.
  EXPECT_EQ(row->journal,
            (std::vector<std::string>{"shape", "20=BSTR L", "15=BSTR A", "17=I4 0", "16=BSTR B",
                                      "18=I4 0", "19=I4 0", "3=BSTR S1"}));
  ComPtr<IMireloElement> loose = SubLink(u"S2", nullptr, a_.Get(), b_.Get());
  Held<RecordingFeature> other = MakeRecordingFeature();
  ASSERT_EQ(loose.As<IMireloElementImpl>()->FillFeatureRow(other.Get()), S_OK);
  // An exact entry is counted: "20=BSTR " is what writing an empty name would leave in the
  // journal.
  EXPECT_EQ(std::count(other->journal.begin(), other->journal.end(), "20=BSTR "), 0);
}

TEST_F(SubLinkLifeTest, AReferenceLinkChangeIsJournaledCommittedIntoTheFeatureAndClearedOnce) {
  ComPtr<IMireloElement> m = Link(u"M");
  ComPtr<IMireloElement> piece = Make(pieces_, u"S1");
  Held<RecordingFeature> feature = MakeRecordingFeature();
  feature->At(columns::kFromName) = Variant(u"A");
  feature->At(columns::kToName) = Variant(u"B");
  // The feature says L and the attribute below says M; the attribute has the last word.
  feature->At(columns::kSubLinkReferenceLink) = Variant(u"L");
  ASSERT_EQ(piece.As<IMireloElementImpl>()->ApplyAttributes(
                feature.Get(), AttributeList({MakeValueAttribute(u"ReferenceLink", Variant(u"M"))}).Get(),
                nullptr),
            S_OK);
  EXPECT_EQ(ReferenceName(piece.Get()), "M");
  EXPECT_EQ(ListedOn(m.Get()), (NameList{"S1"}));
  EXPECT_EQ(ListedOn(l_.Get()), (NameList{}));
  ComPtr<IMireloElementEditImpl> edit = piece.As<IMireloElementEditImpl>();
  EXPECT_EQ(edit->NotifyReferenceLinkChanged(), S_FALSE);  // pending once
  // Emptied so that the entries found below come from the flush alone.
  feature->journal.clear();
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(Base(piece.Get())->PendingBits() & pending::kReferenceLink, 0u);
  const auto written = std::find(feature->journal.begin(), feature->journal.end(), "20=BSTR M");
  ASSERT_NE(written, feature->journal.end());
  ASSERT_NE(written + 1, feature->journal.end());
  // The store follows the column directly: written after it, the name would miss that store.
  EXPECT_EQ(*(written + 1), "store");
  // The bit was cleared, not toggled: the next change is journaled again.
  EXPECT_EQ(edit->NotifyReferenceLinkChanged(), S_OK);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(Base(piece.Get())->PendingBits(), 0u);
  // A commit with nothing pending leaves nothing pending, so the change
  // after it is still announced.
  ASSERT_EQ(edit->CommitReferenceLinkChanged(nullptr), S_OK);
  // Flipping a clear bit would set it here, and the notification below would then answer S_FALSE.
  EXPECT_EQ(Base(piece.Get())->PendingBits() & pending::kReferenceLink, 0u);
  EXPECT_EQ(edit->NotifyReferenceLinkChanged(), S_OK);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
}

TEST_F(SubLinkLifeTest, TheLoadTakesEndsAndReferenceLinkFromTheRowAndCutsWithoutAShape) {
  ComPtr<IMireloElement> pin = Pin(u"P", l_.Get(), 0.25);
  ComPtr<IMireloElement> piece = Make(pieces_, u"S1");
  Held<RecordingFeature> feature = MakeRecordingFeature();
  feature->At(columns::kFromName) = Variant(u"P");
  feature->At(columns::kToName) = Variant(u"B");
  feature->At(columns::kFromPort) = Variant(LONG{0});
  feature->At(columns::kToPort) = Variant(LONG{0});
  feature->At(columns::kSubLinkReferenceLink) = Variant(u"L");
  ASSERT_EQ(piece.As<IMireloElementImpl>()->ApplyAttributes(feature.Get(), nullptr, nullptr),
            S_OK);
  EXPECT_EQ(EndName(piece.Get(), true), "P");
  EXPECT_EQ(ListedOn(l_.Get()), (NameList{"S1"}));
  // P at 0.25 of 100 lies at x = 25, before both vertices, so both are kept. The feature was given
  // no shape; the points come from L.
  EXPECT_EQ(PointsOf(piece.Get()), (PointList{{25, 0}, {40, 0}, {60, 0}, {100, 0}}));
  // The attribute list may be null, as above, but the feature may not.
  EXPECT_EQ(piece.As<IMireloElementImpl>()->ApplyAttributes(nullptr, nullptr, nullptr), E_FAIL);
}

TEST_F(SubLinkLifeTest, TheEndNamesComeBackAsANodeOrANodeOnLink) {
  ComPtr<IMireloElement> p = Pin(u"P", l_.Get(), 0.5);
  ComPtr<IMireloElement> q = Pin(u"Q", l_.Get(), 0.75);
  // L gets port 4 at its origin before the sublink is attached there, so that the port seen at the
  // end can be told from the default 0.
  ASSERT_EQ(l_.As<IMireloLinkBaseImpl>()->ConnectOrigin(a_.As<IMireloNode>().Get(), 4), S_OK);
  ComPtr<IMireloElement> piece = SubLink(u"S1", l_.Get(), a_.Get(), p.Get(), 4, 0);
  ComPtr<IMireloElementImpl> impl = piece.As<IMireloElementImpl>();
  ASSERT_EQ(impl->SaveEndNodeNames(), S_OK);
  ComPtr<IMireloLinkBaseImpl> ends = piece.As<IMireloLinkBaseImpl>();
  // The origin moves to P with port 0, so the 4 read at the end is not left over from the first
  // attachment. Saving the names has to come before these two calls, or P and Q would be restored.
  ASSERT_EQ(ends->ConnectOrigin(p.As<IMireloNode>().Get(), 0), S_OK);
  ASSERT_EQ(ends->ConnectExtremity(q.As<IMireloNode>().Get(), 0), S_OK);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  ASSERT_EQ(impl->RestoreEndNodes(), S_OK);
  EXPECT_EQ(EndName(piece.Get(), true), "A");
  EXPECT_EQ(EndName(piece.Get(), false), "P");
  // The plain node came back through the connection's rule: the link's port.
  LONG port = 0;
  piece.As<IMireloLink>()->get_OriginPortNumber(&port);
  EXPECT_EQ(port, 4);
}

// ---------------------------------------------------------------------------
// Removal

TEST_F(SubLinkLifeTest, ARemovedSublinkLeavesItsLinkAndComesBackOnlyToADiagram) {
  ComPtr<IMireloElement> piece = SubLink(u"S1", l_.Get(), a_.Get(), b_.Get());
  ComPtr<IMireloElementImpl> impl = piece.As<IMireloElementImpl>();
  // Bringing back is refused while the sublink is still in place.
  EXPECT_EQ(impl->CreateFeature(1, nullptr), E_FAIL);  // not removed
  ASSERT_EQ(impl->Remove(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(IsRegistered(5, u"S1"));
  EXPECT_EQ(ListedOn(l_.Get()), (NameList{}));
  // Brought back with no record to make (this fixture's diagram has no
  // feature class to give it a feature): it leaves the table and its link again.
  EXPECT_TRUE(FAILED(impl->CreateFeature(1, nullptr)));
  EXPECT_FALSE(IsRegistered(5, u"S1"));
  EXPECT_EQ(ListedOn(l_.Get()), (NameList{}));
  EXPECT_TRUE(Base(piece.Get())->IsDeleted());
  // A quiet removal that lets go of the class and the diagram leaves a
  // sublink nowhere to come back to, and lets go of the reference link too.
  ComPtr<IMireloElement> other = SubLink(u"S2", l_.Get(), a_.Get(), b_.Get());
  // Counted while S2 is attached. Only a drop is expected below, not an exact number, since other
  // holders of L may come and go.
  const ULONG linkReferences = ReferencesOn(l_.Get());
  ASSERT_EQ(other.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
  EXPECT_LT(ReferencesOn(l_.Get()), linkReferences);
  EXPECT_EQ(ListedOn(l_.Get()), (NameList{}));
  EXPECT_EQ(other.As<IMireloElementImpl>()->CreateFeature(1, nullptr), E_FAIL);
  EXPECT_FALSE(IsRegistered(5, u"S2"));
  ComPtr<IMireloLink> reference;
  // The test still holds S1, so the object answers after its removal: with the deleted code, and
  // with a report naming the interface that was called.
  EXPECT_EQ(piece.As<IMireloSubLink>()->get_ReferenceLink(reference.Put()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(reporter_.Reports().back().failing, IMireloSubLink::iid);
  ComPtr<IPoint> point;
  EXPECT_EQ(piece.As<IMireloFeatureSubLinkGeometry>()->get_OriginPoint(nullptr, point.Put()),
            SCH_E_OBJECT_DELETED);
  EXPECT_EQ(reporter_.Reports().back().failing, IMireloFeatureSubLinkGeometry::iid);
}

// One way of losing the link, paired with one way of removal. `named` chooses how the sublink is
// made, `lose` runs once it exists, and `quiet` chooses how it is removed.
struct LostLinkCase {
  const char* what;
  bool named;  // the reference link is only named, and no link has that name
  // Makes the sublink lose its reference link.
  std::function<void(IMireloElement* link)> lose;
  bool quiet;  // the removal is quiet, else announced and flushed
};

TEST_F(SubLinkLifeTest, ASublinkThatLostItsReferenceLinkIsRemovedSafely) {
  const auto nothing = [](IMireloElement*) {};
  const auto removedQuietly = [](IMireloElement* link) {
    // A fatal assertion in a lambda returns from the lambda only: the failure is recorded, but the
    // case goes on.
    ASSERT_EQ(ComPtr<IMireloElement>(link).As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
  };
  const LostLinkCase cases[] = {
      {"a reference link named but never found", true, nothing, false},
      {"a reference link named but never found, removed quietly", true, nothing, true},
      {"its link removed quietly first", false, removedQuietly, false},
      {"its link removed quietly first, removed quietly", false, removedQuietly, true},
  };
  int index = 0;
  for (const LostLinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases run in one diagram, so each gets names of its own: L1 and S1, then L2 and S2.
    const std::u16string suffix = com::Utf8ToUtf16(std::to_string(++index));
    ComPtr<IMireloElement> link = Link(u"L" + suffix);
    Connect(link.Get(), a_.Get(), b_.Get());
    // The named sublink gets an origin but no extremity, so its removal also meets an empty end.
    // `link` is made in this case too, but the sublink does not refer to it.
    ComPtr<IMireloElement> piece =
        c.named ? FromAttributes(u"S" + suffix,
                                 {MakeValueAttribute(u"ReferenceLink", Variant(u"Nowhere")),
                                  MakeValueAttribute(u"OriginNode", Variant(u"A"))})
                : SubLink(u"S" + suffix, link.Get(), a_.Get(), b_.Get());
    ASSERT_TRUE(piece);
    c.lose(link.Get());
    if (c.quiet) {
      ASSERT_EQ(piece.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
    } else {
      ASSERT_EQ(piece->Remove(), S_OK);
      ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
    }
    EXPECT_TRUE(Base(piece.Get())->IsDeleted());
    EXPECT_FALSE(IsRegistered(5, u"S" + suffix));
    // A is the origin in every case, so a sublink still tied to its node would be counted here.
    // The count starts at -1, so that a call that writes nothing fails the check.
    ComPtr<IEnumMireloLink> incident;
    ASSERT_EQ(a_.As<IMireloNodeBaseImpl>()->get_IncidentSubLinks(0, incident.Put()), S_OK);
    LONG count = -1;
    incident->get_Count(&count);
    EXPECT_EQ(count, 0);
  }
}

TEST_F(SubLinkLifeTest, TheDiagramLetsGoOfSublinksWhateverBecameOfTheirLinks) {
  ComPtr<IMireloElement> m = Link(u"M");
  Connect(m.Get(), a_.Get(), b_.Get());
  // The returned holders of the three sublinks are dropped at once, so the test itself keeps none
  // alive. S1 has its link, S2 loses M below, and S3 never had one.
  SubLink(u"S1", l_.Get(), a_.Get(), b_.Get());
  SubLink(u"S2", m.Get(), b_.Get(), a_.Get());
  FromAttributes(u"S3", {MakeValueAttribute(u"ReferenceLink", Variant(u"Nowhere"))});
  ASSERT_EQ(m.As<IMireloElementImpl>()->RemoveQuiet(), S_OK);
  m = nullptr;
  // Only the diagram holds them now; its detachment removes and releases them all.
  ASSERT_EQ(diagram_.As<IMireloDiagramImpl>()->Detach(), S_OK);
}

}  // namespace
}  // namespace orvo::testing
