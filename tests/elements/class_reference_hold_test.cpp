// The spatial reference the elements of a class walk are given while the
// walk holds their class's, and what they are given once it is gone.
#include <thread>

#include "element_kinds_fixture.h"
#include "elements/class_reference_hold.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "support/storage/storage_test_support.h"

namespace orvo::testing {
namespace {

class ClassReferenceHoldTest : public ElementKindsTest {
 protected:
  static constexpr LONG kPlacedId = 21;
  static constexpr LONG kOthersId = 22;

  void SetUp() override {
    ElementKindsTest::SetUp();
    host_ = storage_test::CreateMemoryWorkspace();
    dataset_ = storage_test::CreateDataset(storage_test::SchematicWorkspaceOf(host_.Get()).Get(),
                                           u"Net");
    ComPtr<ISchematicDBDataset> stored = storage_test::StorageOf(dataset_.Get());
    storedPlaced_ = storage_test::CreateElementTable(stored.Get(), u"Placed", 1);
    storedOthers_ = storage_test::CreateElementTable(stored.Get(), u"Others", 1);
    storage_->elementClasses[kPlacedId] = storedPlaced_;
    storage_->elementClasses[kOthersId] = storedOthers_;
    placed_ = NewElementClass(u"Placed", 1, kPlacedId);
    others_ = NewElementClass(u"Others", 1, kOthersId);
  }
  void TearDown() override {
    storage_->elementClasses.clear();
    storedPlaced_ = nullptr;
    storedOthers_ = nullptr;
    dataset_ = nullptr;
    host_ = nullptr;
    ElementKindsTest::TearDown();
  }

  // The reference a new element of the class places its geometry in.
  ComPtr<ISpatialReference> ReferenceOfNew(SchematicElementClass* elementClass,
                                           std::u16string_view name) {
    ComPtr<IMireloElement> element = Make(elementClass, name);
    ComPtr<ISpatialReference> reference;
    if (element) {
      EXPECT_EQ(AsNode(element.Get())->GetSpatialReference(reference.Put()), S_OK);
    }
    return reference;
  }
  // Gives the stored class's shapes a new reference, as the host may at any time.
  static ComPtr<ISpatialReference> GiveGrid(IStoredElementClass* storedClass) {
    ComPtr<ISpatialReference> grid = Shifted(u"grid", 3);
    ComPtr<ITable> table;
    EXPECT_EQ(storedClass->get_ElementTable(table.Put()), S_OK);
    EXPECT_EQ(storage_test::As<IGeoDatasetSchemaEdit>(table.Get())->AlterSpatialReference(grid.Get()),
              S_OK);
    return grid;
  }
  // Whether a new element of the class places its geometry in `reference`.
  bool NewElementTakes(SchematicElementClass* elementClass, std::u16string_view name,
                       ISpatialReference* reference) {
    return IsSameObject(ReferenceOfNew(elementClass, name).Get(), reference);
  }

  ComPtr<IWorkspace> host_;
  ComPtr<ISchematicDataset> dataset_;
  ComPtr<IStoredElementClass> storedPlaced_;
  ComPtr<IStoredElementClass> storedOthers_;
  SchematicElementClass* placed_ = nullptr;
  SchematicElementClass* others_ = nullptr;
};

TEST_F(ClassReferenceHoldTest, ElementsOfAHeldClassTakeWhatItAnsweredFirst) {
  ComPtr<ISpatialReference> grid = GiveGrid(storedPlaced_.Get());
  const ClassReferenceHold hold(placed_);
  EXPECT_TRUE(NewElementTakes(placed_, u"A", grid.Get()));
  EXPECT_TRUE(NewElementTakes(placed_, u"B", grid.Get()));
}

TEST_F(ClassReferenceHoldTest, AReferenceGivenAfterTheHoldIsSeenWhereItsClassHadNone) {
  {
    const ClassReferenceHold hold(placed_);
    EXPECT_FALSE(ReferenceOfNew(placed_, u"A"));
    EXPECT_FALSE(ReferenceOfNew(placed_, u"B"));
  }
  ComPtr<ISpatialReference> grid = GiveGrid(storedPlaced_.Get());
  EXPECT_TRUE(NewElementTakes(placed_, u"C", grid.Get()));
}

TEST_F(ClassReferenceHoldTest, TheElementsOfAnotherClassAskTheirOwnWithinTheHold) {
  const ClassReferenceHold outer(placed_);
  EXPECT_FALSE(ReferenceOfNew(placed_, u"A"));
  {
    const ClassReferenceHold inner(others_);
    EXPECT_FALSE(ReferenceOfNew(others_, u"O1"));
    EXPECT_FALSE(ReferenceOfNew(placed_, u"B"));
  }
  // The inner hold is gone, and the outer one holds another class: this one is asked.
  ComPtr<ISpatialReference> grid = GiveGrid(storedOthers_.Get());
  EXPECT_TRUE(NewElementTakes(others_, u"O2", grid.Get()));
}

// A hold is this thread's: another thread's elements of the class ask the
// class, and see a reference the host gave it after this thread's first read.
TEST_F(ClassReferenceHoldTest, AnotherThreadsElementsAskTheClassWhileThisThreadHoldsIt) {
  const ClassReferenceHold hold(placed_);
  EXPECT_FALSE(ReferenceOfNew(placed_, u"A"));
  ComPtr<ISpatialReference> grid = GiveGrid(storedPlaced_.Get());
  bool tookGrid = false;
  std::thread([&] { tookGrid = NewElementTakes(placed_, u"T", grid.Get()); }).join();
  EXPECT_TRUE(tookGrid);
}

// A read-only diagram places its elements in its own reference, whatever
// their class's reference and whether a walk holds it.
TEST_F(ClassReferenceHoldTest, TheElementsOfAReadOnlyDiagramTakeTheDiagramsReferenceWithinTheHold) {
  GiveGrid(storedPlaced_.Get());
  ComPtr<ISpatialReference> diagramGrid = Shifted(u"diagram", 0);
  storedD1_->readOnly = VARIANT_TRUE;
  storedD1_->spatialReference = diagramGrid;
  ASSERT_EQ(net_->Load(3), S_OK);
  const ClassReferenceHold hold(placed_);
  EXPECT_TRUE(NewElementTakes(placed_, u"A", diagramGrid.Get()));
  EXPECT_TRUE(NewElementTakes(placed_, u"B", diagramGrid.Get()));
}

}  // namespace
}  // namespace orvo::testing
