/*
 * Drives a dataset's named variables through SetProperty, GetProperty and ResetProperties and pins
 * the HRESULT of each. The variables live in a property set that is made with the dataset and made
 * again by a reset, so two tests let the creation of CLSID_PropertySet fail, one at each of these
 * moments. Set and Get ask handle_ for the context interface on every call, so they follow the
 * dataset that NewDataset puts in place.
 */
#include <gtest/gtest.h>

#include "dataset/dataset_fixture.h"
#include "framework/variant.h"
#include "host/geodatabase/ids.h"

namespace orvo::testing {
namespace {

class ContextTest : public DatasetTest {
 protected:
  HRESULT Set(const char16_t* name, const char16_t* value) {
    BString key(name);
    Variant text(value);
    return As<ISchematicDatasetContext>()->SetProperty(key.Get(), text.Get());
  }
  HRESULT Get(const char16_t* name, Variant* value) {
    BString key(name);
    return As<ISchematicDatasetContext>()->GetProperty(key.Get(), value->GetAddress());
  }
};

TEST_F(ContextTest, KeepsTheLastValueOfAVariable) {
  ASSERT_EQ(Set(u"SCH_DiagramName", u"first"), S_OK);
  ASSERT_EQ(Set(u"SCH_DiagramName", u"second"), S_OK);
  Variant value;
  ASSERT_EQ(Get(u"SCH_DiagramName", &value), S_OK);
  ASSERT_EQ(value.Type(), VT_BSTR);
  EXPECT_EQ(com::View(value.Get().bstrVal), u"second");
}

TEST_F(ContextTest, AResetDropsEveryVariable) {
  ASSERT_EQ(Set(u"SCH_TypeName", u"Poles"), S_OK);
  ASSERT_EQ(As<ISchematicDatasetContext>()->ResetProperties(), S_OK);
  Variant value;
  Variant missing;
  // As the host's property set answers for a name it does not hold.
  const HRESULT answer = Get(u"SCH_TypeName", &value);
  // Only the likeness is pinned: a dropped name must answer just as one that was never set.
  EXPECT_EQ(answer, Get(u"NeverSet", &missing));
  EXPECT_TRUE(FAILED(answer));
  EXPECT_EQ(value.Type(), VT_EMPTY);
}

TEST_F(ContextTest, WithoutPropertySetTheVariablesAreNotAvailable) {
  // Has to stand before NewDataset, as the dataset from SetUp already holds its property set.
  ScopedFailingClass noPropertySet(CLSID_PropertySet, E_OUTOFMEMORY);
  NewDataset();  // made without its property set
  Variant value;
  EXPECT_EQ(Set(u"SCH_DiagramName", u"x"), E_FAIL);
  EXPECT_EQ(Get(u"SCH_DiagramName", &value), E_FAIL);
  EXPECT_EQ(As<ISchematicDatasetContext>()->ResetProperties(), E_OUTOFMEMORY);
}

TEST_F(ContextTest, AFailedResetLeavesTheDatasetWithoutVariables) {
  ASSERT_EQ(Set(u"SCH_DiagramName", u"x"), S_OK);
  {
    ScopedFailingClass noPropertySet(CLSID_PropertySet, E_ACCESSDENIED);
    EXPECT_EQ(As<ISchematicDatasetContext>()->ResetProperties(), E_ACCESSDENIED);
  }
  Variant value;
  // The old set is gone although no new one could be made, so "x" is lost until a reset succeeds.
  EXPECT_EQ(Get(u"SCH_DiagramName", &value), E_FAIL);
  EXPECT_EQ(As<ISchematicDatasetContext>()->ResetProperties(), S_OK);
  EXPECT_EQ(Set(u"SCH_DiagramName", u"y"), S_OK);
}

}  // namespace
}  // namespace orvo::testing
