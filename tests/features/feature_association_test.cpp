// The feature association value: its five values and the source it opens in
// the dataset's workspaces.
#include <gtest/gtest.h>

#include "features/feature_fixture.h"
#include "framework/create_instance.h"

namespace orvo::testing {
namespace {

// Exercises a feature association through its COM interface, from the values it stores to the
// lookups that use them. Each test creates its own association, so no values carry over between
// tests. The lookups take the dataset as an argument and read the data source and class from the
// values put before, so the order of puts and lookups matters in the last test.
class FeatureAssociationTest : public FeatureTest {
 protected:
  ComPtr<IMireloFeatureAssociation> NewAssociation() {
    ComPtr<IMireloFeatureAssociation> association;
    // EXPECT_EQ rather than ASSERT_EQ, because the fatal form returns void and cannot be used in a
    // method that returns a value.
    EXPECT_EQ(QvCreateInstance(CLSID_MireloFeatureAssociation, &association, CLSCTX_INPROC_SERVER),
              S_OK);
    return association;
  }
  IUnknown* Dataset() { return As<ISchematicDatasetImpl>().Get(); }
};

TEST_F(FeatureAssociationTest, ANewAssociationHoldsZerosAndAnEmptyText) {
  ComPtr<IMireloFeatureAssociation> association = NewAssociation();
  ASSERT_TRUE(association);
  // A start value other than 0 shows that the first getter really writes its output.
  LONG id = 7;
  for (auto get : {&IMireloFeatureAssociation::get_DataSourceID,
                   &IMireloFeatureAssociation::get_ClassID, &IMireloFeatureAssociation::get_ObjectID,
                   &IMireloFeatureAssociation::get_SubtypeID}) {
    EXPECT_EQ((association.Get()->*get)(&id), S_OK);
    EXPECT_EQ(id, 0);
    EXPECT_EQ((association.Get()->*get)(nullptr), E_POINTER);
  }
  BString text;
  ASSERT_EQ(association->get_GlobalID(text.Put()), S_OK);
  // COM treats a null BSTR as an empty text, so the pointer is checked apart from the contents.
  ASSERT_TRUE(text.Get());
  EXPECT_EQ(text.View(), u"");
}

TEST_F(FeatureAssociationTest, TheValuesAreKeptAsTheyArePutAndANullTextEmptiesTheGlobalId) {
  ComPtr<IMireloFeatureAssociation> association = NewAssociation();
  // Four different values reveal a put that lands in another property; the negatives and INT32_MAX
  // must come back unclamped.
  association->put_DataSourceID(-2);
  association->put_ClassID(12);
  association->put_ObjectID(INT32_MAX);
  association->put_SubtypeID(-1);
  BString guid(u"{A}");
  association->put_GlobalID(guid.Get());
  guid.Reset();  // the association keeps a copy
  LONG values[4] = {};
  association->get_DataSourceID(&values[0]);
  association->get_ClassID(&values[1]);
  association->get_ObjectID(&values[2]);
  association->get_SubtypeID(&values[3]);
  EXPECT_EQ(values[0], -2);
  EXPECT_EQ(values[1], 12);
  EXPECT_EQ(values[2], INT32_MAX);
  EXPECT_EQ(values[3], -1);
  BString text;
  association->get_GlobalID(text.Put());
  EXPECT_EQ(text.View(), u"{A}");
  EXPECT_EQ(association->put_GlobalID(nullptr), S_OK);
  // The text still holds {A} here, so the getter has to replace it.
  ASSERT_EQ(association->get_GlobalID(text.Put()), S_OK);
  ASSERT_TRUE(text.Get());
  EXPECT_EQ(text.View(), u"");
}

TEST_F(FeatureAssociationTest, LookupsRefuseANullDatasetOrOutput) {
  ComPtr<IMireloFeatureAssociation> association = NewAssociation();
  ComPtr<IObject> object;
  ComPtr<IObjectClass> objectClass;
  ComPtr<IWorkspace> workspace;
  EXPECT_EQ(association->GetObject(nullptr, object.Put()), E_INVALIDARG);
  EXPECT_EQ(association->GetObjectClass(nullptr, objectClass.Put()), E_INVALIDARG);
  EXPECT_EQ(association->GetWorkspace(nullptr, workspace.Put()), E_INVALIDARG);
  EXPECT_EQ(association->GetObject(Dataset(), nullptr), E_POINTER);
  EXPECT_EQ(association->GetWorkspace(Dataset(), nullptr), E_POINTER);
}

TEST_F(FeatureAssociationTest, TheSourceIsResolvedInTheDataSourcesWorkspace) {
  ComPtr<IMireloFeatureAssociation> association = NewAssociation();
  // Data source 0 is the dataset's own workspace, where its tables are.
  ComPtr<IWorkspace> workspace;
  ASSERT_EQ(association->GetWorkspace(Dataset(), workspace.Put()), S_OK);
  EXPECT_TRUE(workspace);
  // A class the workspace does not have: the helper's answer, and no object.
  association->put_ClassID(987654);
  ComPtr<IObjectClass> objectClass;
  // Any failure code passes here, whereas GetObject below answers the same missing class with
  // S_FALSE.
  EXPECT_TRUE(FAILED(association->GetObjectClass(Dataset(), objectClass.Put())));
  EXPECT_FALSE(objectClass);
  ComPtr<IObject> object;
  EXPECT_EQ(association->GetObject(Dataset(), object.Put()), S_FALSE);
  EXPECT_FALSE(object);
  // A data source the dataset does not know gives no workspace: no class, no object.
  association->put_DataSourceID(99);
  // The class ID is still 987654, yet the answer is now S_FALSE and not a failure: the missing
  // workspace decides the result before the class can.
  EXPECT_EQ(association->GetObjectClass(Dataset(), objectClass.Put()), S_FALSE);
  EXPECT_FALSE(objectClass);
  EXPECT_EQ(association->GetObject(Dataset(), object.Put()), S_FALSE);
}

}  // namespace
}  // namespace orvo::testing
