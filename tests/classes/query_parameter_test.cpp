// The query parameter: a name and a quote flag, made by its class identifier.
#include <gtest/gtest.h>

#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "interfaces/class_ids.h"
#include "interfaces/object_classes.h"
#include "module/library_module.h"

namespace orvo {
namespace {

// Each test starts with a fresh parameter made by the library's class factory, so no name or flag
// carries over.
class QueryParameterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(AttachLibraryModule(), S_OK);
    ASSERT_EQ(QvCreateInstance(CLSID_SchematicQueryParameter, &parameter_), S_OK);
  }
  void TearDown() override {
    // The object is released while the module is still attached, before DetachLibraryModule.
    parameter_ = nullptr;
    DetachLibraryModule();
  }
  VARIANT_BOOL Quote() {
    VARIANT_BOOL quote = 0;
    EXPECT_EQ(parameter_->get_QuoteValue(&quote), S_OK);
    return quote;
  }

  ComPtr<ISchematicQueryParameter> parameter_;
};

TEST_F(QueryParameterTest, StartsQuotedWithAnEmptyName) {
  BString name;
  ASSERT_EQ(parameter_->get_Name(name.Put()), S_OK);
  // An unset name is an allocated empty string, not a null BSTR.
  EXPECT_FALSE(name.IsNull());
  EXPECT_EQ(name.View(), u"");
  EXPECT_EQ(Quote(), VARIANT_TRUE);
}

TEST_F(QueryParameterTest, QuotesOnlyForExactlyVariantTrue) {
  // 1 and -2 are nonzero, yet they read back as VARIANT_FALSE: only VARIANT_TRUE, which is -1,
  // turns the quotes on.
  for (const VARIANT_BOOL value : {VARIANT_BOOL(1), VARIANT_BOOL(0), VARIANT_BOOL(-2)}) {
    // Set back to true in each round, so the VARIANT_FALSE read below comes from the put under
    // test and not from the round before.
    parameter_->put_QuoteValue(VARIANT_TRUE);
    EXPECT_EQ(parameter_->put_QuoteValue(value), S_OK);
    EXPECT_EQ(Quote(), VARIANT_FALSE) << value;
  }
  EXPECT_EQ(parameter_->put_QuoteValue(VARIANT_TRUE), S_OK);
  EXPECT_EQ(Quote(), VARIANT_TRUE);
}

TEST_F(QueryParameterTest, KeepsTheNameItIsGiven) {
  BString given(u"SCH_DiagramName"), name;
  ASSERT_EQ(parameter_->put_Name(given.Get()), S_OK);
  ASSERT_EQ(parameter_->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"SCH_DiagramName");
  EXPECT_EQ(parameter_->get_Name(nullptr), E_POINTER);
  EXPECT_EQ(parameter_->get_QuoteValue(nullptr), E_POINTER);
}

}  // namespace
}  // namespace orvo
