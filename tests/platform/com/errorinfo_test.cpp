/*
 * Checks the slot behind SetErrorInfo and GetErrorInfo, which holds one error object per thread,
 * and the error object that CreateErrorInfo makes. The slot tests build objects with MakeError,
 * place them in the current thread's slot and follow ownership through the counts that
 * OtherReferences reads. The slot outlives a single test on the same thread, so the fixture
 * empties it on both sides of each one. The last test needs no slot: it writes through
 * ICreateErrorInfo and reads back through IErrorInfo.
 */
#include "com/errorinfo.h"

#include <gtest/gtest.h>

#include <thread>

#include "com/bstr.h"
#include "com/com_ptr.h"

namespace {

// A fresh error object with `description`.
ComPtr<IErrorInfo> MakeError(const char16_t* description) {
  ComPtr<ICreateErrorInfo> create;
  // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value and so
  // cannot stand in a function that returns one.
  EXPECT_EQ(CreateErrorInfo(create.Put()), S_OK);
  create->SetDescription(const_cast<LPOLESTR>(description));
  return create.As<IErrorInfo>();
}

std::u16string DescriptionOf(IErrorInfo* error) {
  BSTR text = nullptr;
  EXPECT_EQ(error->GetDescription(&text), S_OK);
  // The length comes from the BSTR itself, and the text is copied before SysFreeString ends its
  // life.
  std::u16string result(text, SysStringLen(text));
  SysFreeString(text);
  return result;
}

// The references held on `object` besides the caller's.
ULONG OtherReferences(IUnknown* object) {
  // Release answers the count that remains. With the caller's reference alone the count goes 1, 2,
  // 1 and the result is 0; with the slot holding one more it goes 2, 3, 2 and the result is 1.
  object->AddRef();
  return object->Release() - 1;
}

class ErrorInfoSlot : public ::testing::Test {
 protected:
  void SetUp() override { SetErrorInfo(0, nullptr); }
  void TearDown() override { SetErrorInfo(0, nullptr); }
};

TEST_F(ErrorInfoSlot, IsEmptyUntilSetAndEmptiedByGet) {
  ComPtr<IErrorInfo> taken;
  EXPECT_EQ(GetErrorInfo(0, taken.Put()), S_FALSE);
  EXPECT_FALSE(taken);

  ComPtr<IErrorInfo> error = MakeError(u"first");
  EXPECT_EQ(SetErrorInfo(0, error.Get()), S_OK);
  EXPECT_EQ(OtherReferences(error.Get()), 1u) << "the slot holds one reference";

  EXPECT_EQ(GetErrorInfo(0, taken.Put()), S_OK);
  EXPECT_EQ(taken.Get(), error.Get());
  // Now `error` and `taken` hold the object. Had the slot kept its reference as well, this would
  // be 2.
  EXPECT_EQ(OtherReferences(error.Get()), 1u) << "the slot's reference went to the caller";
  EXPECT_EQ(GetErrorInfo(0, taken.Put()), S_FALSE);
  EXPECT_FALSE(taken);
}

TEST_F(ErrorInfoSlot, SetReplacesAndNullClears) {
  ComPtr<IErrorInfo> first = MakeError(u"first");
  ComPtr<IErrorInfo> second = MakeError(u"second");
  SetErrorInfo(0, first.Get());
  SetErrorInfo(0, second.Get());
  EXPECT_EQ(OtherReferences(first.Get()), 0u) << "the replaced object is released";

  ComPtr<IErrorInfo> taken;
  ASSERT_EQ(GetErrorInfo(0, taken.Put()), S_OK);
  EXPECT_EQ(DescriptionOf(taken.Get()), u"second");

  SetErrorInfo(0, first.Get());
  // Setting null succeeds and drops the slot's reference, so the next get finds nothing.
  EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
  EXPECT_EQ(OtherReferences(first.Get()), 0u);
  EXPECT_EQ(GetErrorInfo(0, taken.Put()), S_FALSE);
}

TEST_F(ErrorInfoSlot, EachThreadHasItsOwn) {
  ComPtr<IErrorInfo> mine = MakeError(u"main");
  SetErrorInfo(0, mine.Get());

  ComPtr<IErrorInfo> theirs = MakeError(u"worker");
  // E_FAIL is neither answer expected of the worker, so a lambda that never stored its result
  // would show.
  HRESULT seenByWorker = E_FAIL;
  std::thread worker([&] {
    ComPtr<IErrorInfo> taken;
    seenByWorker = GetErrorInfo(0, taken.Put());
    SetErrorInfo(0, theirs.Get());  // left set when the thread ends
  });
  // The join must come before the checks: it makes the worker's write to seenByWorker visible and
  // lets the thread's slot be released.
  worker.join();

  EXPECT_EQ(seenByWorker, S_FALSE);
  EXPECT_EQ(OtherReferences(theirs.Get()), 0u) << "a thread's slot is released when it ends";
  ComPtr<IErrorInfo> taken;
  ASSERT_EQ(GetErrorInfo(0, taken.Put()), S_OK);
  EXPECT_EQ(taken.Get(), mine.Get());
}

TEST_F(ErrorInfoSlot, RefusesBadArguments) {
  EXPECT_EQ(GetErrorInfo(0, nullptr), E_POINTER);
  ComPtr<IErrorInfo> taken;
  EXPECT_EQ(GetErrorInfo(1, taken.Put()), E_INVALIDARG);
  EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
  EXPECT_EQ(CreateErrorInfo(nullptr), E_POINTER);
}

TEST(ErrorObject, ReadsBackWhatWasSet) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.Put()), S_OK);
  constexpr GUID kInterface = "{12345678-9ABC-DEF0-1234-56789ABCDEF0}"_guid;
  create->SetGUID(kInterface);
  create->SetSource(const_cast<LPOLESTR>(u"Source"));
  create->SetDescription(const_cast<LPOLESTR>(u"Description"));
  create->SetHelpFile(nullptr);  // null is the empty text
  create->SetHelpContext(42);

  ComPtr<IErrorInfo> error = create.As<IErrorInfo>();
  ASSERT_TRUE(error);
  EXPECT_TRUE(IsSameObject(error.Get(), create.Get()));
  GUID guid{};
  EXPECT_EQ(error->GetGUID(&guid), S_OK);
  EXPECT_EQ(guid, kInterface);
  DWORD context = 0;
  EXPECT_EQ(error->GetHelpContext(&context), S_OK);
  EXPECT_EQ(context, 42u);

  struct TextCase {
    HRESULT (IErrorInfo::*get)(BSTR*);
    std::u16string expected;
  };
  // Runs the three text getters through one member pointer each; the help file, set from null,
  // must come back as empty text with S_OK.
  for (const TextCase& c : {TextCase{&IErrorInfo::GetSource, u"Source"},
                            TextCase{&IErrorInfo::GetDescription, u"Description"},
                            TextCase{&IErrorInfo::GetHelpFile, u""}}) {
    BSTR text = nullptr;
    EXPECT_EQ((error.Get()->*c.get)(&text), S_OK);
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), c.expected);
    SysFreeString(text);
    EXPECT_EQ((error.Get()->*c.get)(nullptr), E_POINTER);
  }
  EXPECT_EQ(error->GetGUID(nullptr), E_POINTER);
  EXPECT_EQ(error->GetHelpContext(nullptr), E_POINTER);
}

}  // namespace
