// The design-mode scope sets the dataset's flag and puts back what it was.
#include <gtest/gtest.h>

#include "helpers/design_mode.h"
#include "support/storage/fake_schematic_dataset.h"

namespace storage_test {
namespace {

VARIANT_BOOL DesignMode(ISchematicDataset* dataset) {
  VARIANT_BOOL mode = 0;
  dataset->get_DesignMode(&mode);
  return mode;
}

TEST(DesignModeTest, ScopesSetTheFlagAndRestoreTheOneBefore) {
  ComPtr<FakeSchematicDataset> dataset;
  ASSERT_EQ(com::MakeObject(&dataset), S_OK);
  {
    ActivateDesignMode outer(dataset.Get());
    EXPECT_EQ(DesignMode(dataset.Get()), VARIANT_TRUE);
    { ActivateDesignMode inner(dataset.Get()); }
    EXPECT_EQ(DesignMode(dataset.Get()), VARIANT_TRUE);
  }
  EXPECT_EQ(DesignMode(dataset.Get()), VARIANT_FALSE);
  ActivateDesignMode none(nullptr);
}

}  // namespace
}  // namespace storage_test
