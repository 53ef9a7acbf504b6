// A creation that fails leaves neither a row nor an element behind, whatever
// step it failed at, and never changes what the caller handed in.
#include <cmath>
#include <functional>

#include "diagram/create_fixture.h"
#include "elements/element_columns.h"
#include "support/elements/element_doubles.h"

namespace orvo::testing {
namespace {

// A row a creation cannot fill, with or without the private side of the
// library's features: it counts its deletions as a row and through that side.
class BareRow final : public Unknown,
                      public StubOf<BareRow, IMireloFeature>,
                      public StubOf<BareRow, IMireloFeatureImpl> {
 public:
  // Fixed, so that a test can work out beforehand every name generated from this row and occupy
  // it.
  static constexpr LONG kOid = 41;

  // Decides only what QueryInterface answers; the object implements both interfaces either way.
  explicit BareRow(bool privateSide) : privateSide_(privateSide) {}

  int deleted = 0;         // through IRow
  int deletedPrivate = 0;  // through the private side
  // Counts and does nothing else: the object lives on by its references, so the counters can be
  // read after the creation has given the row up.
  HRESULT Delete() override {
    ++deleted;
    return S_OK;
  }
  HRESULT DeleteRow() override {
    ++deletedPrivate;
    return S_OK;
  }
  // A generated name begins with this number, so it has to succeed for the creation to get as far
  // as trying names.
  HRESULT get_OID(LONG* oid) override {
    *oid = kOid;
    return S_OK;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeature>(this, riid, out)) return S_OK;
    // Without the private side the request falls through to the base like that for an unknown
    // interface, and the creation has to delete the row by the other route.
    if (privateSide_ && FindInterface<IMireloFeatureImpl>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  bool privateSide_;
};

// A feature class of the element class that makes BareRows.
class BareRowClass final : public Unknown,
                           public StubOf<BareRowClass, IMireloFeatureClass>,
                           public StubOf<BareRowClass, IMireloFeatureClassImpl> {
 public:
  // Borrows the element class; the caller must keep it alive for as long as this object is used.
  BareRowClass(ISchematicElementClass* elementClass, bool privateSide)
      : elementClass_(elementClass), privateSide_(privateSide) {}
  // Gives back the construction reference kept in `row`, which stays null when no row was asked
  // for.
  ~BareRowClass() override {
    if (row) row->NonDelegatingUnknown()->Release();
  }

  HRESULT get_ElementClass(ISchematicElementClass** elementClass) override {
    // The temporary pointer adds a reference for the caller, since the member owns none.
    return ComPtr<ISchematicElementClass>(elementClass_).CopyTo(elementClass);
  }
  // The caller gets a reference of its own and the one from construction stays with `row`, so the
  // test can still look at the row after the creation has dropped it. The cast picks one of the
  // two interface bases.
  HRESULT CreateFeatureRow(IFeature** made) override {
    row = new BareRow(privateSide_);
    return QueryInterfaceInto(static_cast<IMireloFeature*>(row), made);
  }

  BareRow* row = nullptr;  // the last one made, with its construction reference

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeatureClass, IMireloFeatureClassImpl>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  ISchematicElementClass* elementClass_;
  bool privateSide_;
};

// A feature class that makes the rows of another one but binds no record to
// its element: the creation's binding fails once its row is stored.
class UnbindingClass final : public Unknown,
                             public StubOf<UnbindingClass, IMireloFeatureClass>,
                             public StubOf<UnbindingClass, IMireloFeatureClassImpl> {
 public:
  // Holds a reference to the real class, which supplies everything except the binding.
  explicit UnbindingClass(IMireloFeatureClass* rows) : rows_(rows) {}

  // Reports the real element class, so the creation accepts this object as a link class and gets
  // past the check of its kind.
  HRESULT get_ElementClass(ISchematicElementClass** elementClass) override {
    return rows_->get_ElementClass(elementClass);
  }
  // The row lands in the real class's storage, which is why the test can count it there.
  HRESULT CreateFeatureRow(IFeature** made) override {
    return rows_.As<IMireloFeatureClassImpl>()->CreateFeatureRow(made);
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeatureClass, IMireloFeatureClassImpl>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  ComPtr<IMireloFeatureClass> rows_;
};

// A feature that only has a name, for the ends a creation reads.
class NamedFeature final : public Unknown, public StubOf<NamedFeature, IMireloFeature> {
 public:
  // Copies the text, so the feature does not depend on the caller's string.
  explicit NamedFeature(std::u16string_view name) : name_(name) {}
  // Allocates a new string for each call, and the caller frees it. An empty name yields an empty
  // string, not a null one.
  HRESULT get_Name(BSTR* name) override {
    *name = SysAllocString(name_.c_str());
    return S_OK;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeature>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  std::u16string name_;
};

// Counts stored rows and net elements, so a test can compare the state before and after a failed
// creation.
class CreateFailuresTest : public CreationOnLineTest {
 protected:
  // The rows of the four feature classes, class by class.
  std::vector<size_t> RowCounts() {
    // Always in the same class order, so two results compare position by position and a row that
    // turned up in the wrong class is noticed even when the total agrees.
    std::vector<size_t> counts;
    for (IMireloFeatureClass* rows :
         {stationRows_.Get(), lineRows_.Get(), pinRows_.Get(), pieceRows_.Get()}) {
      counts.push_back(Records(rows).size());
    }
    return counts;
  }
  // The elements of every table.
  size_t ElementCount() {
    size_t count = 0;
    Diagram()->ForEachElement([&](IMireloElement*) { ++count; });
    return count;
  }
  // Casts from the interface down to the implementation, which is valid because the fixture's
  // diagram is a MireloDiagram.
  MireloDiagram* Diagram() const { return static_cast<MireloDiagram*>(diagram.Get()); }
};

// A creation that must fail and the code it must fail with. It is called twice, once with an out
// pointer and once without.
struct FailureCase {
  const char* what;
  std::function<HRESULT(IMireloFeature**)> create;
  HRESULT expected;
};

// Each case breaks a single condition. Missing or unusable arguments mostly give E_INVALIDARG, a
// feature class of the wrong kind E_UNEXPECTED.
TEST_F(CreateFailuresTest, ACreationRefusedLeavesNoRowNoElementAndTheOutNull) {
  const BString name(u"New");
  // A null string, which is not the same as an empty one: the creations from attributes refuse
  // null but accept "".
  const BString nullName;
  // Exactly as many characters as the limit, so the limit itself is already too long.
  const BString tooLong(std::u16string(kElementNameLimit, u'n'));
  ComPtr<IGeometry> point = PointIn(GridReference().Get(), 1, 1);
  IMireloFeature* const none = nullptr;
  const std::vector<FailureCase> cases = {
      {"node without a class",
       [&](IMireloFeature** out) {
         return edit_->CreateNode(nullptr, point.Get(), name.Get(), out);
       },
       E_INVALIDARG},
      {"node without a geometry",
       [&](IMireloFeature** out) {
         return edit_->CreateNode(stationRows_.Get(), nullptr, name.Get(), out);
       },
       E_INVALIDARG},
      {"node of a link class",
       [&](IMireloFeature** out) {
         return edit_->CreateNode(lineRows_.Get(), point.Get(), name.Get(), out);
       },
       E_UNEXPECTED},
      {"link without an end",
       [&](IMireloFeature** out) {
         return edit_->CreateLink(lineRows_.Get(), a_.Get(), none, name.Get(), out);
       },
       E_INVALIDARG},
      {"link of a node class",
       [&](IMireloFeature** out) {
         return edit_->CreateLink(stationRows_.Get(), a_.Get(), b_.Get(), name.Get(), out);
       },
       E_UNEXPECTED},
      {"link to an end of no name",
       [&](IMireloFeature** out) {
         // Made inside the lambda because the case runs twice; it is released when the call
         // returns.
         Held<NamedFeature> nameless(new NamedFeature(u""));
         return edit_->CreateLink(lineRows_.Get(), a_.Get(), nameless.Get(), name.Get(), out);
       },
       E_INVALIDARG},
      {"node on link at a relative position past the end",
       [&](IMireloFeature** out) {
         // 1.5 is refused, whereas a distance past the end is moved back to the end.
         return edit_->CreateNodeOnLink(pinRows_.Get(), l_.Get(), 1.5, VARIANT_TRUE, name.Get(),
                                        out);
       },
       E_INVALIDARG},
      {"node on link at no number",
       [&](IMireloFeature** out) {
         // NaN compares false with everything, so clamping to a range would not catch it and it
         // needs a refusal of its own.
         return edit_->CreateNodeOnLink(pinRows_.Get(), l_.Get(), std::nan(""), VARIANT_FALSE,
                                        name.Get(), out);
       },
       E_INVALIDARG},
      {"node on link of a sublink class",
       [&](IMireloFeature** out) {
         return edit_->CreateNodeOnLink(pieceRows_.Get(), l_.Get(), 0.5, VARIANT_TRUE, name.Get(),
                                        out);
       },
       E_UNEXPECTED},
      {"node on link on a link of no shape",
       [&](IMireloFeature** out) {
         // `a_` is a node handed in as the link. A distance has to be turned into a fraction of a
         // length, and there is none to be had here.
         return edit_->CreateNodeOnLink(pinRows_.Get(), a_.Get(), 5, VARIANT_FALSE, name.Get(),
                                        out);
       },
       E_FAIL},
      {"sublink without a reference link",
       [&](IMireloFeature** out) {
         return edit_->CreateSubLink(pieceRows_.Get(), none, a_.Get(), b_.Get(), name.Get(), out);
       },
       E_INVALIDARG},
      {"sublink from the link's origin to its origin",
       [&](IMireloFeature** out) {
         // Both ends are the same node, so the piece would have no extent.
         return edit_->CreateSubLink(pieceRows_.Get(), l_.Get(), a_.Get(), a_.Get(), name.Get(),
                                     out);
       },
       E_INVALIDARG},
      {"sublink of a node on link class",
       [&](IMireloFeature** out) {
         return edit_->CreateSubLink(pinRows_.Get(), l_.Get(), a_.Get(), b_.Get(), name.Get(), out);
       },
       E_UNEXPECTED},
      {"node on link from attributes without a name",
       [&](IMireloFeature** out) {
         return edit_->CreateNodeOnLinkFromAttributes(pinRows_.Get(), nullptr, nullptr,
                                                      nullName.Get(), out);
       },
       E_INVALIDARG},
      // Refused once the row was made: the row goes again.
      {"node of a name a node holds",
       [&](IMireloFeature** out) {
         // "A" is the name of the fixture's node `a_`.
         return edit_->CreateNode(stationRows_.Get(), point.Get(), BString(u"A").Get(), out);
       },
       SCH_E_ELEMENT_EXISTS},
      {"node of a name too long",
       [&](IMireloFeature** out) {
         return edit_->CreateNode(stationRows_.Get(), point.Get(), tooLong.Get(), out);
       },
       SCH_E_NAME_TOO_LONG},
      {"link from attributes without a name",
       [&](IMireloFeature** out) {
         // The same null name gives E_UNEXPECTED here and E_INVALIDARG for the node on link from
         // attributes.
         return edit_->CreateLinkFromAttributes(lineRows_.Get(), nullptr, nullptr, nullName.Get(),
                                                out);
       },
       E_UNEXPECTED},
  };
  // Taken once before the loop, so whatever a case leaves behind fails that case and the ones
  // after it.
  const std::vector<size_t> rows = RowCounts();
  const size_t elements = ElementCount();
  for (const FailureCase& test : cases) {
    SCOPED_TRACE(test.what);
    IMireloFeature* out = a_.Get();  // not null before the call, and not released by it
    EXPECT_EQ(test.create(&out), test.expected);
    EXPECT_EQ(out, nullptr);
    // The missing out pointer takes precedence over the case's own error, and this call too must
    // leave nothing behind.
    EXPECT_EQ(test.create(nullptr), E_POINTER);
    EXPECT_EQ(RowCounts(), rows);
    EXPECT_EQ(ElementCount(), elements);
  }
}

// An empty name is kept as it is for links and nodes on links from attributes, while the sublink
// gets a generated one.
TEST_F(CreateFailuresTest, AnEmptyNameIsANameForTheCreationsThatGenerateNone) {
  const BString empty(u"");
  struct EmptyNameCase {
    const char* what;
    // Selects the table in which the element is looked up by its name at the end.
    LONG elementType;
    std::function<HRESULT(IMireloFeature**)> create;
    bool generated;
  };
  const EmptyNameCase cases[] = {
      {"link from attributes", 2,
       [&](IMireloFeature** out) {
         return edit_->CreateLinkFromAttributes(lineRows_.Get(), nullptr, nullptr, empty.Get(),
                                                out);
       },
       false},
      {"node on link from attributes", 4,
       [&](IMireloFeature** out) {
         return edit_->CreateNodeOnLinkFromAttributes(pinRows_.Get(), nullptr, nullptr,
                                                      empty.Get(), out);
       },
       false},
      {"sublink from attributes", 5,
       [&](IMireloFeature** out) {
         return edit_->CreateSubLinkFromAttributes(pieceRows_.Get(), nullptr, empty.Get(), out);
       },
       true},
  };
  for (const EmptyNameCase& test : cases) {
    SCOPED_TRACE(test.what);
    ComPtr<IMireloFeature> made;
    ASSERT_EQ(test.create(made.Put()), S_OK);
    LONG oid = 0;
    made->get_OID(&oid);
    const std::u16string name = ElementName(ElementOf(made.Get()).Get());
    // A generated name is the row's ID, its stored class's ID and the tick.
    EXPECT_EQ(name.empty(), !test.generated);
    if (test.generated) {
      // Compares up to and including the first hyphen: a row with ID 7 must give a name beginning
      // "7-". The class ID in the middle is not checked.
      EXPECT_EQ(name.substr(0, name.find(u'-') + 1), com::Utf8ToUtf16(std::to_string(oid) + "-"));
      // Compares from the last hyphen on, which leaves the tick.
      EXPECT_EQ(name.substr(name.rfind(u'-')), u"-950");
    }
    // Also covers the empty name: the element must be found in its table under "".
    EXPECT_TRUE(Holds(test.elementType, name));
  }
}

TEST_F(CreateFailuresTest, ADiagramWithoutItsStoredObjectClassMakesNoRowAndTakesTheElementBack) {
  // "D1" stands on a stored diagram table that is no object class.
  ComPtr<IMireloNetFeatureEdit> edit = diagram_.As<IMireloNetFeatureEdit>();
  // Ensures the feature class before fetching it. EXPECT is used because a lambda that returns a
  // value cannot contain ASSERT, which returns nothing.
  const auto rowsOf = [&](SchematicElementClass* klass) {
    EXPECT_EQ(diagram_.As<IMireloDiagramImpl>()->EnsureFeatureClass(Public(klass)), S_OK);
    ComPtr<IMireloFeatureClass> rows;
    EXPECT_EQ(
        diagram_.As<IMireloFeatureClassContainer>()->GetFeatureClass(Public(klass), rows.Put()),
        S_OK);
    return rows;
  };
  ComPtr<IMireloFeatureClass> stations = rowsOf(stations_);
  ComPtr<IMireloFeatureClass> lines = rowsOf(lines_);
  // Without a spatial reference a node creation fails with E_FAIL as well, so the case would pass
  // without ever reaching the identifiers.
  ASSERT_EQ(storage_test::As<IGeoDatasetSchemaEdit>(stations.Get())
                ->AlterSpatialReference(GridReference().Get()),
            S_OK);
  struct NoObjectClassCase {
    const char* what;
    // Borrowed from `stations` and `lines`, which outlive the table of cases.
    IMireloFeatureClass* rows;
    LONG elementType;
    std::function<HRESULT(IMireloFeature**)> create;
  };
  // The node's shape is written before the identifiers: its success is no
  // success of the row.
  const NoObjectClassCase cases[] = {
      {"node, with a shape", stations.Get(), 1,
       [&](IMireloFeature** out) {
         return edit->CreateNode(stations.Get(), PointIn(GridReference().Get(), 1, 1).Get(),
                                 BString(u"X").Get(), out);
       }},
      {"link, without one", lines.Get(), 2,
       [&](IMireloFeature** out) {
         return edit->CreateLink(lines.Get(), a_.Get(), b_.Get(), BString(u"X").Get(), out);
       }},
  };
  for (const NoObjectClassCase& test : cases) {
    SCOPED_TRACE(test.what);
    ComPtr<IMireloFeature> made;
    EXPECT_EQ(test.create(made.Put()), E_FAIL);
    EXPECT_FALSE(made);
    // The rows are read from the class itself, so a row that was stored and not deleted would show
    // even though the out pointer is null.
    EXPECT_TRUE(Records(test.rows).empty());
    ComPtr<IMireloElement> left;
    // The result is not checked; the lookup is judged by whether it hands out an element.
    diagram_.As<IMireloNet>()->GetElementByName(test.elementType, BString(u"X").Get(),
                                                left.Put());
    EXPECT_FALSE(left);
  }
}

// The two cases fail at different points and differ in whether the row has a private side. Exactly
// one of the two deletions must happen, and exactly once.
TEST_F(CreateFailuresTest, ARowARefusedCreationMadeIsDeletedThroughItsPrivateSideElseAsARow) {
  // Every generated name of the bare row's link is taken, in one tick.
  LONG linesId = 0;
  // The stored class's ID is the middle part of a generated name, so it is needed to build the
  // names to occupy.
  storage_test::As<IObjectClass>(storedLines_.Get())->get_ObjectClassID(&linesId);
  std::vector<ComPtr<IMireloElement>> taken;
  // Occupies 101 names, "41-", the class ID and a tick from 950 to 1050, so the creation finds
  // none free when it generates one.
  for (int tick = 950; tick <= 1050; ++tick) {
    taken.push_back(MakeKindElement(
        diagram.As<IMireloNetImpl>().Get(), 2,
        com::Utf8ToUtf16(std::to_string(BareRow::kOid) + "-" + std::to_string(linesId) + "-" +
                         std::to_string(tick))));
  }
  struct BareRowCase {
    const char* what;
    bool privateSide;
    const char16_t* name;
    int deleted;
    int deletedPrivate;
  };
  // In the first case the name is given, but the row cannot be filled. In the second the empty
  // name asks for a generated one, and all of those are taken.
  const BareRowCase cases[] = {
      {"a row without the private side", false, u"X", 1, 0},
      {"a row of no free generated name", true, u"", 0, 1},
  };
  for (const BareRowCase& test : cases) {
    SCOPED_TRACE(test.what);
    ComPtr<IUnknown> identity;
    auto* rows = new BareRowClass(Public(lines_), test.privateSide);
    // Takes over the construction reference, so the class object and the row it keeps last until
    // the end of this turn.
    identity.Attach(rows->NonDelegatingUnknown());
    ComPtr<IMireloFeature> made;
    EXPECT_EQ(edit_->CreateLink(static_cast<IMireloFeatureClass*>(rows), a_.Get(), b_.Get(),
                                BString(test.name).Get(), made.Put()),
              E_FAIL);
    // Stops the test if no row was requested, because the counters are read through this pointer
    // next.
    ASSERT_TRUE(rows->row);
    EXPECT_EQ(rows->row->deleted, test.deleted);
    EXPECT_EQ(rows->row->deletedPrivate, test.deletedPrivate);
    EXPECT_FALSE(Holds(2, u"X"));
  }
}

// Fails later than the bare rows do: the row is really stored before the binding fails, so both
// the row and its element have to be taken back.
TEST_F(CreateFailuresTest, ARowWhoseRecordCannotBeBoundIsDeletedWithItsElement) {
  ComPtr<IUnknown> identity;
  auto* rows = new UnbindingClass(lineRows_.Get());
  identity.Attach(rows->NonDelegatingUnknown());
  // The fixture's own link already has a row here, so the count is compared with its earlier value
  // and not with zero.
  const size_t records = Records(lineRows_.Get()).size();
  ComPtr<IMireloFeature> made;
  EXPECT_EQ(edit_->CreateLink(static_cast<IMireloFeatureClass*>(rows), a_.Get(), b_.Get(),
                              BString(u"X").Get(), made.Put()),
            E_FAIL);
  EXPECT_FALSE(made);
  EXPECT_EQ(Records(lineRows_.Get()).size(), records);
  EXPECT_FALSE(Holds(2, u"X"));
}

// The row must hold the transformed point while the caller's geometry keeps its coordinates and
// its reference. Projecting it in place would change both.
TEST_F(CreateFailuresTest, ANodeIsProjectedFromACopyOfTheCallersGeometry) {
  // Shifts x by 100 and leaves y alone, so (1, 2) arrives in the row as (101, 2).
  ComPtr<ISpatialReference> shifted = Affine(u"shifted", 100);
  ComPtr<IGeometry> given = PointIn(shifted.Get(), 1, 2);
  ComPtr<IMireloFeature> made;
  ASSERT_EQ(edit_->CreateNode(stationRows_.Get(), given.Get(), BString(u"C").Get(), made.Put()),
            S_OK);
  Variant x, y;
  made->get_Value(columns::kInitialX, x.Put());
  made->get_Value(columns::kInitialY, y.Put());
  EXPECT_EQ(Text(x), "101");
  EXPECT_EQ(Text(y), "2");
  // The caller's point is where it was, in its own reference.
  double gx = 0, gy = 0;
  storage_test::As<IPoint>(given.Get())->QueryCoords(&gx, &gy);
  EXPECT_EQ(std::make_pair(gx, gy), std::make_pair(1.0, 2.0));
  ComPtr<ISpatialReference> kept;
  given->get_SpatialReference(kept.Put());
  // Compares the pointers, so an equal reference put in place of the caller's own would fail too.
  EXPECT_EQ(kept.Get(), shifted.Get());
}

TEST_F(CreateFailuresTest, ANodeClassWithoutASpatialReferenceMakesNoNode) {
  // Takes the reference away from the class, so the creation has nothing to project the point
  // into.
  ASSERT_EQ(
      storage_test::As<IGeoDatasetSchemaEdit>(stationRows_.Get())->AlterSpatialReference(nullptr),
      S_OK);
  const std::vector<size_t> rows = RowCounts();
  ComPtr<IMireloFeature> made;
  EXPECT_EQ(
      edit_->CreateNode(stationRows_.Get(), Point(1, 1).Get(), BString(u"C").Get(), made.Put()),
      E_FAIL);
  // The counts agree and no element "C" is found, so the failure leaves no trace on either side.
  EXPECT_EQ(RowCounts(), rows);
  EXPECT_FALSE(Holds(1, u"C"));
}

}  // namespace
}  // namespace orvo::testing
