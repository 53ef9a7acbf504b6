// The spatial reference the elements of a class walk are given while the
// walk holds their class's, and what they are given once it is gone.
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
    if (element) EXPECT_EQ(AsNode(element.Get())->GetSpatialReference(reference.Put()), S_OK);
    return reference;
  }
  // Gives the stored class's shapes a reference, as the host may at any time.
  static void Alter(IStoredElementClass* storedClass, ISpatialReference* reference) {
    ComPtr<ITable> table;
    ASSERT_EQ(storedClass->get_ElementTable(table.Put()), S_OK);
    ASSERT_EQ(storage_test::As<IGeoDatasetSchemaEdit>(table.Get())->AlterSpatialReference(reference),
              S_OK);
  }

  ComPtr<IWorkspace> host_;
  ComPtr<ISchematicDataset> dataset_;
  ComPtr<IStoredElementClass> storedPlaced_;
  ComPtr<IStoredElementClass> storedOthers_;
  SchematicElementClass* placed_ = nullptr;
  SchematicElementClass* others_ = nullptr;
};

TEST_F(ClassReferenceHoldTest, ElementsOfAHeldClassTakeWhatItAnsweredFirst) {
  ComPtr<ISpatialReference> grid = Shifted(u"grid", 3);
  Alter(storedPlaced_.Get(), grid.Get());
  const ClassReferenceHold hold(placed_);
  EXPECT_TRUE(IsSameObject(ReferenceOfNew(placed_, u"A").Get(), grid.Get()));
  EXPECT_TRUE(IsSameObject(ReferenceOfNew(placed_, u"B").Get(), grid.Get()));
}

TEST_F(ClassReferenceHoldTest, AReferenceGivenAfterTheHoldIsSeenWhereItsClassHadNone) {
  {
    const ClassReferenceHold hold(placed_);
    EXPECT_FALSE(ReferenceOfNew(placed_, u"A"));
    EXPECT_FALSE(ReferenceOfNew(placed_, u"B"));
  }
  ComPtr<ISpatialReference> grid = Shifted(u"grid", 3);
  Alter(storedPlaced_.Get(), grid.Get());
  EXPECT_TRUE(IsSameObject(ReferenceOfNew(placed_, u"C").Get(), grid.Get()));
}

TEST_F(ClassReferenceHoldTest, TheElementsOfAnotherClassAskTheirOwnWithinTheHold) {
  const ClassReferenceHold outer(placed_);
  EXPECT_FALSE(ReferenceOfNew(placed_, u"A"));
  {
    const ClassReferenceHold inner(others_);
    EXPECT_FALSE(ReferenceOfNew(others_, u"O1"));
    EXPECT_FALSE(ReferenceOfNew(placed_, u"B"));
  }
  ComPtr<ISpatialReference> grid = Shifted(u"grid", 3);
  Alter(storedOthers_.Get(), grid.Get());
  EXPECT_TRUE(IsSameObject(ReferenceOfNew(others_, u"O2").Get(), grid.Get()));
  EXPECT_FALSE(ReferenceOfNew(placed_, u"C"));
}

}  // namespace
}  // namespace orvo::testing
