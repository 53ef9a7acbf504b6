// The container of the operations kept with a stored diagram: its items and
// its stream form, whole, cut short and damaged.
#include <gtest/gtest.h>

#include <cstring>

#include "host/geodatabase/value_stream.h"
#include "storage/ids.h"
#include "support/storage/storage_test_support.h"
#include "support/storage/stored_operation_doubles.h"

namespace storage_test {
namespace {

// The container is made by its class identifier through COM, so the registration of the class is
// tested along with it.
ComPtr<IStoredOperationContainer> NewContainer() {
  ComPtr<IStoredOperationContainer> container;
  EXPECT_EQ(CoCreateInstance(CLSID_StoredOperationContainer, nullptr, CLSCTX_INPROC_SERVER,
                             IStoredOperationContainer::iid, container.PutVoid()),
            S_OK);
  return container;
}

LONG CountOf(IStoredOperationContainer* container) {
  LONG count = -1;
  EXPECT_EQ(container->get_Count(&count), S_OK);
  return count;
}

// The items in their order, each as its kind's text ("?" for another object).
std::vector<std::string> Walk(IStoredOperationContainer* container) {
  std::vector<std::string> texts;
  // Walking moves the container's own position: it starts from the first item whatever came before
  // and leaves the position at the end, so a test that goes on with Next has to call Reset first.
  EXPECT_EQ(container->Reset(), S_OK);
  ComPtr<ISchematicStoredOperation> item;
  while (container->Next(item.Put()) == S_OK) {
    // The text is empty for an item of the other kind, so joining the two gives the one that
    // applies. An item whose own text is empty also shows as "?".
    std::string text = TextOf<kListedA>(item.Get()) + TextOf<kListedB>(item.Get());
    texts.push_back(text.empty() ? "?" : text);
  }
  EXPECT_FALSE(item);
  return texts;
}

// Saves into an empty blob and returns its bytes. TRUE asks the container to clear its dirty mark,
// which a later check relies on.
std::vector<BYTE> Saved(IStoredOperationContainer* container) {
  ComPtr<IMemoryBlobStream> blob = Blob({});
  EXPECT_EQ(As<IPersistStream>(container)->Save(As<IStream>(blob.Get()).Get(), TRUE), S_OK);
  std::vector<BYTE> bytes;
  host::geodatabase::ReadAllBytes(blob.Get(), &bytes);
  return bytes;
}

// Each call wraps the bytes in a new stream, so reading starts at their beginning. The result code
// is returned unchecked because several tests expect a failure.
HRESULT Load(IStoredOperationContainer* container, const std::vector<BYTE>& bytes) {
  ComPtr<IMemoryBlobStream> blob = Blob(bytes);
  return As<IPersistStream>(container)->Load(As<IStream>(blob.Get()).Get());
}

// A stream written by hand: a count, then per entry its class, length and bytes.
struct StreamEntry {
  CLSID clsid;
  std::string bytes;
};
// The count is written as given and not taken from `entries`, so a test can claim more entries
// than follow.
std::vector<BYTE> StreamOf(uint32_t count, const std::vector<StreamEntry>& entries,
                           uint32_t lengthBeyond = 0) {
  ComPtr<IMemoryBlobStream> blob = Blob({});
  ComPtr<IStream> stream = As<IStream>(blob.Get());
  QvStreamWriteValue(stream.Get(), count);
  for (const StreamEntry& entry : entries) {
    host::geodatabase::WriteGuid(stream.Get(), entry.clsid);
    // With "one" and no lengthBeyond the length is 3, which matches the bytes. Any other value
    // makes the stated length exceed what is written by that amount.
    QvStreamWriteValue(stream.Get(), static_cast<uint32_t>(entry.bytes.size()) + lengthBeyond);
    QvStreamWrite(stream.Get(), entry.bytes.data(), static_cast<ULONG>(entry.bytes.size()));
  }
  std::vector<BYTE> bytes;
  host::geodatabase::ReadAllBytes(blob.Get(), &bytes);
  return bytes;
}

class StoredOperationContainerTest : public ::testing::Test {
 protected:
  // The doubles are declared before the container, so they exist when it is created and are
  // destroyed after it has released its items.
  StoredOperationDoubles doubles_;
  ComPtr<IStoredOperationContainer> container_ = NewContainer();
};

TEST_F(StoredOperationContainerTest, AddsAndRemovesByIdentityAndCountsItsItems) {
  ComPtr<ISchematicStoredOperation> a = MakeStoredOperation<kListedA>("a");
  ComPtr<ISchematicStoredOperation> b = MakeStoredOperation<kListedB>("b");
  ASSERT_EQ(container_->Add(a.Get()), S_OK);
  ASSERT_EQ(container_->Add(b.Get()), S_OK);
  // The same object again, reached through another of its interfaces.
  ComPtr<IUnknown> identity = As<IUnknown>(a.Get());
  // Adding an object that is already there is no error but changes nothing: the answer is S_FALSE
  // and the count stays at 2.
  EXPECT_EQ(container_->Add(As<ISchematicStoredOperation>(identity.Get()).Get()), S_FALSE);
  EXPECT_EQ(CountOf(container_.Get()), 2);
  EXPECT_EQ(Walk(container_.Get()), (std::vector<std::string>{"a", "b"}));
  // Null is refused with a message and does not take a place in the container.
  EXPECT_EQ(container_->Add(nullptr), E_INVALIDARG);
  EXPECT_FALSE(LastErrorDescription().empty());

  // Removing the item just handed out goes on with the next one.
  ASSERT_EQ(container_->Reset(), S_OK);
  ComPtr<ISchematicStoredOperation> item;
  ASSERT_EQ(container_->Next(item.Put()), S_OK);
  ASSERT_EQ(container_->Remove(item.Get()), S_OK);
  // a was first and is gone, so b has moved to its place. If the position had not followed the
  // removal, Next would have skipped b and ended.
  ASSERT_EQ(container_->Next(item.Put()), S_OK);
  EXPECT_EQ(TextOf<kListedB>(item.Get()), "b");
  EXPECT_EQ(container_->Next(item.Put()), S_FALSE);
  // a is still held by the test but no longer in the container, so removing it again answers
  // S_FALSE.
  EXPECT_EQ(container_->Remove(a.Get()), S_FALSE);
  EXPECT_EQ(CountOf(container_.Get()), 1);
}

TEST_F(StoredOperationContainerTest, SavesAndLoadsItsItemsInOrder) {
  // The kinds are added as B, A, A, so an order sorted or grouped by class would show in the
  // bytes. The empty text gives an entry of length 0.
  container_->Add(MakeStoredOperation<kListedB>("second").Get());
  container_->Add(MakeStoredOperation<kListedA>("").Get());
  container_->Add(MakeStoredOperation<kListedA>("third").Get());
  const std::vector<BYTE> bytes = Saved(container_.Get());
  EXPECT_EQ(As<IPersistStream>(container_.Get())->IsDirty(), S_FALSE);
  // Comparing with a stream written by hand fixes the format itself; saving and loading alone
  // would also pass if both sides had changed together.
  EXPECT_EQ(bytes, StreamOf(3, {{StoredOperationDoubles::Clsid(kListedB), "second"},
                                {StoredOperationDoubles::Clsid(kListedA), ""},
                                {StoredOperationDoubles::Clsid(kListedA), "third"}}));
  ComPtr<IStoredOperationContainer> loaded = NewContainer();
  ASSERT_EQ(Load(loaded.Get(), bytes), S_OK);
  // The "?" is the item with the empty text, which was loaded in its place.
  EXPECT_EQ(Walk(loaded.Get()), (std::vector<std::string>{"second", "?", "third"}));
  // Saving what was loaded gives the same bytes, so nothing is lost or added on the way.
  EXPECT_EQ(Saved(loaded.Get()), bytes);
}

// The three bad classes fail at different steps: one is not known, one may not be made here, and
// one is made but does not load.
TEST_F(StoredOperationContainerTest, MakesOnlyClassesOfItsCategoryAndKeepsTheRestAsTheyWere) {
  const CLSID unknown = "{6B1D0E21-7C3A-4F59-8E24-1A9C5B7D3EFF}"_guid;
  struct Case {
    const char* what;
    CLSID clsid;
    StoredOperationKind made;  // kKindCount: no class is made for the entry
  };
  const Case cases[] = {
      {"unknown identifier", unknown, kKindCount},
      {"creatable class outside the category", StoredOperationDoubles::Clsid(kUnlisted),
       kKindCount},
      {"class that refuses its bytes", StoredOperationDoubles::Clsid(kRefusing), kRefusing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bad entry lies between two good ones, so loading "two" shows that the reader used the
    // stated length to step over it.
    const std::vector<BYTE> bytes = StreamOf(3, {{StoredOperationDoubles::Clsid(kListedA), "one"},
                                                 {c.clsid, "kept"},
                                                 {StoredOperationDoubles::Clsid(kListedB), "two"}});
    // The counters go on from one case to the next, so the values before loading are kept and
    // differences are compared.
    const int unlistedBefore = StoredOperationsMade(kUnlisted);
    const int refusingBefore = StoredOperationsMade(kRefusing);
    ComPtr<IStoredOperationContainer> loaded = NewContainer();
    // E_FAIL reports an incomplete load, but the good entries are kept. This differs from a
    // damaged stream, which changes nothing.
    EXPECT_EQ(Load(loaded.Get(), bytes), E_FAIL);
    EXPECT_NE(LastErrorDescription().find(com::GuidToString(c.clsid)), std::u16string::npos);
    // A class outside the category must not even be created, since making the object would already
    // run its code.
    EXPECT_EQ(StoredOperationsMade(kUnlisted), unlistedBefore);
    // The refusing class is in the category, so one object is made before it turns its bytes down;
    // in the other cases the number stays the same.
    EXPECT_EQ(StoredOperationsMade(kRefusing), refusingBefore + (c.made == kRefusing ? 1 : 0));
    // The entry that could not be made is kept for saving but is neither counted nor walked.
    EXPECT_EQ(CountOf(loaded.Get()), 2);
    EXPECT_EQ(Walk(loaded.Get()), (std::vector<std::string>{"one", "two"}));
    // Saving writes the entry it could not make back at its place.
    EXPECT_EQ(Saved(loaded.Get()), bytes);
  }
}

TEST_F(StoredOperationContainerTest, DamagedStreamsFailWithAMessageAndChangeNothing) {
  const std::vector<BYTE> whole = StreamOf(2, {{StoredOperationDoubles::Clsid(kListedA), "one"},
                                               {StoredOperationDoubles::Clsid(kListedB), "two"}});
  // An item is already held, so a failed load that emptied or partly filled the container would be
  // seen.
  container_->Add(MakeStoredOperation<kListedA>("held").Get());
  // Cuts at each length from 0, an empty stream, to one byte short of the whole, so the end falls
  // within the count, a class identifier, a length and an entry's bytes in turn.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    std::vector<BYTE> bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
    EXPECT_EQ(Load(container_.Get(), bytes), SCHSTG_E_CORRUPT);
    EXPECT_FALSE(LastErrorDescription().empty());
    // "one" can be read in full in the later cuts and still must not appear: a load takes effect
    // as a whole or not at all.
    EXPECT_EQ(Walk(container_.Get()), (std::vector<std::string>{"held"}));
  }
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  // Here the numbers are wrong and not the end of the stream: a huge count with no entries, a
  // count of 2 with one entry, and a length far beyond the three bytes that follow. The reader
  // must check them against the bytes that are left.
  const Case cases[] = {
      {"a count beyond the bytes", StreamOf(0xFFFFFFFFu, {})},
      {"one entry more than written",
       StreamOf(2, {{StoredOperationDoubles::Clsid(kListedA), "one"}})},
      {"a length beyond the bytes",
       StreamOf(1, {{StoredOperationDoubles::Clsid(kListedA), "one"}}, 0x7FFFFFF0u)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(container_.Get(), c.bytes), SCHSTG_E_CORRUPT);
    EXPECT_FALSE(LastErrorDescription().empty());
    EXPECT_EQ(Walk(container_.Get()), (std::vector<std::string>{"held"}));
  }
}

}  // namespace
}  // namespace storage_test
