// What the saves ask of the diagram's feature classes: the internal save asks
// every one, the save by evaluation mode those of classes of that mode.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagram/diagram_fixture.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "support/dataset/interface_stubs.h"

namespace orvo::testing {
namespace {

using Journal = std::vector<std::string>;

std::string Flag(VARIANT_BOOL flag) {
  return flag == VARIANT_TRUE ? "T" : std::to_string(flag);
}

// A feature class that journals the saves it is asked for, as
// "<name> SaveFeatures <context>" and "<name> Clean <context> <modified>
// <values> <initial>", and answers `answer`.
class SavedFeatureClass final : public Unknown,
                                public StubOf<SavedFeatureClass, IMireloFeatureClass>,
                                public StubOf<SavedFeatureClass, IMireloFeatureClassImpl> {
 public:
  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  SavedFeatureClass(std::string name, Journal* journal) : name_(std::move(name)), journal_(journal) {}
  HRESULT answer = S_OK;

  HRESULT SaveFeatures(IUnknown* context) override {
    journal_->push_back(name_ + " SaveFeatures " + (context ? "context" : "null"));
    return answer;
  }
  HRESULT CleanStoredRows(IUnknown* context, VARIANT_BOOL modifiedOnly, VARIANT_BOOL valuesOnly,
                          VARIANT_BOOL clearInitial) override {
    journal_->push_back(name_ + " Clean " + (context ? "context" : "null") + " " +
                        Flag(modifiedOnly) + " " + Flag(valuesOnly) + " " + Flag(clearInitial));
    return answer;
  }
  HRESULT Detach() override { return S_OK; }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeatureClass, IMireloFeatureClassImpl>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  std::string name_;
  Journal* journal_;
};

class SaveFeatureClassesTest : public DiagramTest {
 protected:
  // A class of the query evaluation mode, with a journaling feature class in
  // the diagram's cache.
  SavedFeatureClass* AddClass(const char16_t* name, LONG mode) {
    SchematicElementClass* klass = NewElementClass(name, 1);
    EXPECT_EQ(As<ISchematicObjectClass>(klass)->put_QueryEvaluationMode(mode), S_OK);
    ComPtr<SavedFeatureClass> featureClass;
    featureClass.Attach(new SavedFeatureClass(com::Utf16ToUtf8(name), &journal_));
    EXPECT_EQ(Diagram()->CacheFeatureClass(Public(klass),
                                           static_cast<IMireloFeatureClass*>(featureClass.Get())),
              S_OK);
    return featureClass.Get();
  }
  // The journal in name order: the cache's walk order is its own.
  Journal Sorted() {
    Journal sorted = journal_;
    std::sort(sorted.begin(), sorted.end());
    journal_.clear();
    return sorted;
  }

  Journal journal_;
};

TEST_F(SaveFeatureClassesTest, TheInternalSaveHandsEveryFeatureClassItsContextAndFlags) {
  AddClass(u"A", 0);
  SavedFeatureClass* b = AddClass(u"B", 1);
  ComPtr<IMireloDiagramImpl> impl = diagram_.As<IMireloDiagramImpl>();
  // An object that is no edit context and has no extent will do.
  ComPtr<IPropertySet> context;
  ASSERT_EQ(QvCreateInstance(CLSID_PropertySet, &context, CLSCTX_INPROC_SERVER), S_OK);

  // No element is new: no rows are written, the stored ones are cleaned.
  impl->Save(context.Get(), VARIANT_TRUE, VARIANT_FALSE);
  EXPECT_EQ(Sorted(), (Journal{"A Clean context T 0 0", "B Clean context T 0 0"}));

  ComPtr<IMireloElement> added = Add(1, u"new");
  impl->Save(context.Get(), 1, VARIANT_FALSE);
  EXPECT_EQ(Sorted(), (Journal{"A Clean context 1 0 0", "A SaveFeatures context",
                               "B Clean context 1 0 0", "B SaveFeatures context"}));
  // Values only: the rows of new elements wait.
  b->answer = E_ACCESSDENIED;
  EXPECT_EQ(impl->Save(context.Get(), VARIANT_FALSE, VARIANT_TRUE), E_ACCESSDENIED);
  EXPECT_EQ(Sorted(), (Journal{"A Clean context 0 T 0", "B Clean context 0 T 0"}));
}

// The rows are written when any element of the diagram is new, whatever its
// kind: stored nodes before it in the walk do not hide it.
TEST_F(SaveFeatureClassesTest, TheRowsAreWrittenWhenAnElementOfAnyKindIsNew) {
  struct NewKind {
    const char* what;
    LONG elementType;
  };
  const NewKind kinds[] = {{"node", 1}, {"link", 2}, {"node on link", 4}, {"sublink", 5}};
  AddClass(u"A", 0);
  ComPtr<IMireloDiagramImpl> impl = diagram_.As<IMireloDiagramImpl>();
  ComPtr<IMireloElement> stored = Add(1, u"stored");
  ASSERT_EQ(stored.As<IMireloElementImpl>()->put_ID(7), S_OK);
  impl->Save(nullptr, VARIANT_TRUE, VARIANT_FALSE);
  ASSERT_EQ(Sorted(), (Journal{"A Clean null T 0 0"}));
  for (const NewKind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    ComPtr<IMireloElement> added = Add(kind.elementType, u"new");
    impl->Save(nullptr, VARIANT_TRUE, VARIANT_FALSE);
    EXPECT_EQ(Sorted(), (Journal{"A Clean null T 0 0", "A SaveFeatures null"}));
    ASSERT_EQ(added.As<IMireloElementImpl>()->put_ID(8), S_OK);
  }
}

TEST_F(SaveFeatureClassesTest, TheSaveByEvaluationModeAsksOnlyTheClassesOfThatMode) {
  AddClass(u"Built", 0);
  AddClass(u"Queried", 1);
  SavedFeatureClass* failing = AddClass(u"Queried2", 1);
  ComPtr<IMireloDiagramImpl> impl = diagram_.As<IMireloDiagramImpl>();
  ComPtr<IMireloElement> added = Add(1, u"new");

  EXPECT_EQ(impl->SaveFeatureClasses(1, VARIANT_FALSE), S_OK);
  EXPECT_EQ(Sorted(), (Journal{"Queried Clean null 0 0 T", "Queried SaveFeatures null",
                               "Queried2 Clean null 0 0 T", "Queried2 SaveFeatures null"}));
  failing->answer = E_ACCESSDENIED;
  EXPECT_EQ(impl->SaveFeatureClasses(0, VARIANT_TRUE), S_OK);
  EXPECT_EQ(Sorted(), (Journal{"Built Clean null 0 T T"}));
  EXPECT_EQ(impl->SaveFeatureClasses(1, VARIANT_TRUE), E_ACCESSDENIED);
  EXPECT_EQ(Sorted(), (Journal{"Queried Clean null 0 T T", "Queried2 Clean null 0 T T"}));
}

}  // namespace
}  // namespace orvo::testing
