// A creation that fails leaves neither a row nor an element behind, whatever
// step it failed at, and never changes what the caller handed in.
#include <cmath>
#include <functional>

#include "diagram/create_fixture.h"
#include "elements/element_columns.h"
#include "support/elements/element_doubles.h"

namespace orvo::testing {
namespace {

// A row without the private side of the library's features: it counts its
// deletions.
class BareRow final : public Unknown, public StubOf<BareRow, IMireloFeature> {
 public:
  int deleted = 0;
  HRESULT Delete() override {
    ++deleted;
    return S_OK;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeature>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

// A feature class of the element class that makes BareRows.
class BareRowClass final : public Unknown,
                           public StubOf<BareRowClass, IMireloFeatureClass>,
                           public StubOf<BareRowClass, IMireloFeatureClassImpl> {
 public:
  explicit BareRowClass(ISchematicElementClass* elementClass) : elementClass_(elementClass) {}
  ~BareRowClass() override {
    if (row) row->NonDelegatingUnknown()->Release();
  }

  HRESULT get_ElementClass(ISchematicElementClass** elementClass) override {
    return ComPtr<ISchematicElementClass>(elementClass_).CopyTo(elementClass);
  }
  HRESULT CreateFeatureRow(IFeature** made) override {
    row = new BareRow();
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
};

// A feature that only has a name, for the ends a creation reads.
class NamedFeature final : public Unknown, public StubOf<NamedFeature, IMireloFeature> {
 public:
  explicit NamedFeature(std::u16string_view name) : name_(name) {}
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

class CreateFailuresTest : public CreationOnLineTest {
 protected:
  // The rows of the four feature classes, class by class.
  std::vector<size_t> RowCounts() {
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
  MireloDiagram* Diagram() const { return static_cast<MireloDiagram*>(diagram.Get()); }
};

struct FailureCase {
  const char* what;
  std::function<HRESULT(IMireloFeature**)> create;
  HRESULT expected;
};

TEST_F(CreateFailuresTest, ACreationRefusedLeavesNoRowNoElementAndTheOutNull) {
  const BString name(u"New");
  const BString nullName;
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
         Held<NamedFeature> nameless(new NamedFeature(u""));
         return edit_->CreateLink(lineRows_.Get(), a_.Get(), nameless.Get(), name.Get(), out);
       },
       E_INVALIDARG},
      {"node on link at a relative position past the end",
       [&](IMireloFeature** out) {
         return edit_->CreateNodeOnLink(pinRows_.Get(), l_.Get(), 1.5, VARIANT_TRUE, name.Get(),
                                        out);
       },
       E_INVALIDARG},
      {"node on link at no number",
       [&](IMireloFeature** out) {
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
         return edit_->CreateLinkFromAttributes(lineRows_.Get(), nullptr, nullptr, nullName.Get(),
                                                out);
       },
       E_UNEXPECTED},
  };
  const std::vector<size_t> rows = RowCounts();
  const size_t elements = ElementCount();
  for (const FailureCase& test : cases) {
    SCOPED_TRACE(test.what);
    IMireloFeature* out = a_.Get();  // not null before the call, and not released by it
    EXPECT_EQ(test.create(&out), test.expected);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(test.create(nullptr), E_POINTER);
    EXPECT_EQ(RowCounts(), rows);
    EXPECT_EQ(ElementCount(), elements);
  }
}

TEST_F(CreateFailuresTest, AnEmptyNameIsANameForTheCreationsThatGenerateNone) {
  ComPtr<IMireloFeature> made;
  ASSERT_EQ(edit_->CreateLinkFromAttributes(lineRows_.Get(), nullptr, nullptr, BString(u"").Get(),
                                            made.Put()),
            S_OK);
  EXPECT_EQ(ElementName(ElementOf(made.Get()).Get()), u"");
  EXPECT_TRUE(Holds(2, u""));
}

TEST_F(CreateFailuresTest, ADiagramWithoutItsStoredObjectClassMakesNoRowAndTakesTheElementBack) {
  // "D1" stands on a stored diagram table that is no object class.
  ASSERT_EQ(diagram_.As<IMireloDiagramImpl>()->EnsureFeatureClass(Public(lines_)), S_OK);
  ComPtr<IMireloFeatureClass> lines;
  ASSERT_EQ(
      diagram_.As<IMireloFeatureClassContainer>()->GetFeatureClass(Public(lines_), lines.Put()),
      S_OK);
  ComPtr<IMireloFeature> made;
  EXPECT_EQ(diagram_.As<IMireloNetFeatureEdit>()->CreateLink(lines.Get(), a_.Get(), b_.Get(),
                                                             BString(u"X").Get(), made.Put()),
            E_FAIL);
  EXPECT_FALSE(made);
  EXPECT_TRUE(Records(lines.Get()).empty());
  ComPtr<IMireloElement> left;
  diagram_.As<IMireloNet>()->GetElementByName(2, BString(u"X").Get(), left.Put());
  EXPECT_FALSE(left);
}

TEST_F(CreateFailuresTest, ARowWithoutThePrivateSideIsDeletedAsARow) {
  ComPtr<IUnknown> identity;
  auto* rows = new BareRowClass(Public(lines_));
  identity.Attach(rows->NonDelegatingUnknown());
  ComPtr<IMireloFeature> made;
  EXPECT_EQ(edit_->CreateLink(static_cast<IMireloFeatureClass*>(rows), a_.Get(), b_.Get(),
                              BString(u"X").Get(), made.Put()),
            E_FAIL);
  ASSERT_TRUE(rows->row);
  EXPECT_EQ(rows->row->deleted, 1);
  EXPECT_FALSE(Holds(2, u"X"));
}

TEST_F(CreateFailuresTest, ANodeIsProjectedFromACopyOfTheCallersGeometry) {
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
  EXPECT_EQ(kept.Get(), shifted.Get());
}

TEST_F(CreateFailuresTest, ANodeClassWithoutASpatialReferenceMakesNoNode) {
  ASSERT_EQ(
      storage_test::As<IGeoDatasetSchemaEdit>(stationRows_.Get())->AlterSpatialReference(nullptr),
      S_OK);
  const std::vector<size_t> rows = RowCounts();
  ComPtr<IMireloFeature> made;
  EXPECT_EQ(
      edit_->CreateNode(stationRows_.Get(), Point(1, 1).Get(), BString(u"C").Get(), made.Put()),
      E_FAIL);
  EXPECT_EQ(RowCounts(), rows);
  EXPECT_FALSE(Holds(1, u"C"));
}

}  // namespace
}  // namespace orvo::testing
