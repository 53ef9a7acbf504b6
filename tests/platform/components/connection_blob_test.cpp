// The stored form of the provider's connection: the bound on its path.
#include <gtest/gtest.h>

#include "components/connection_blob.h"
#include "components/ids.h"
#include "support/storage/storage_test_support.h"

namespace storage_test {
namespace {

// A connection form whose path claims `units` units and holds them all.
std::vector<BYTE> FormWithPath(uint32_t units) {
  std::vector<BYTE> bytes = {'O', 'S', 'D', 'P', 1, 0, 1, 0, 0, 0};
  for (int i = 0; i < 4; ++i)
    bytes.push_back(static_cast<BYTE>(units >> (8 * i)));
  for (uint32_t i = 0; i < units; ++i) {
    bytes.push_back('a');
    bytes.push_back(0);
  }
  return bytes;
}

// A path one unit past the bound is refused before it is read, however many
// bytes the form holds: the bound, not the end of the form, stops the read.
TEST(ConnectionBlob, APathOneUnitPastTheBoundIsRefused) {
  struct Case {
    uint32_t units;
    HRESULT read;
  };
  for (const Case& c : {Case{components::kMaxPathUnits, S_OK},
                        Case{components::kMaxPathUnits + 1, SCHCMP_E_CORRUPT_CONNECTION}}) {
    SCOPED_TRACE(c.units);
    ComPtr<IMemoryBlobStream> blob = Blob(FormWithPath(c.units));
    components::ConnectionForm form;
    form.path = u"kept";
    EXPECT_EQ(components::ReadConnection(As<IStream>(blob.Get()).Get(), &form), c.read);
    EXPECT_EQ(form.path.size(), c.read == S_OK ? c.units : 4u);
  }
}

}  // namespace
}  // namespace storage_test
