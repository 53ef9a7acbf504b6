// The diagram's save on stored-diagram doubles: the storage transaction and
// scope around the public save, the result of the steps, the template's
// stored attributes, and the rename in the template's cache.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagram/diagram_fixture.h"
#include "interfaces/error_codes.h"
#include "support/storage/storage_test_support.h"

namespace orvo::testing {
namespace {

using Journal = std::vector<std::string>;

// Any value other than a string, an empty one included, gives a marker text. This keeps bstrVal
// from being read when the variant holds something else.
std::u16string TextOf(const Variant& value) {
  return value.Type() == VT_BSTR ? std::u16string(com::View(value.Get().bstrVal)) : u"<no text>";
}

// A storage's transactions that hand out the token 0x1234 and journal the calls.
class RecordingTransactions final
    : public com::Object<RecordingTransactions, IStoredDatasetTransaction> {
 public:
  Journal calls;
  // The answer of the next Begin. The call is journaled and the token written even when this is a
  // failure, so a refused begin still leaves "Begin" in the journal.
  HRESULT beginAnswer = S_OK;

  HRESULT Begin(USHORT* token) override {
    calls.emplace_back("Begin");
    *token = 0x1234;
    return beginAnswer;
  }
  // The token is journaled in decimal, so 0x1234 reads as "Abort 4660". A save that passed back
  // another token would show a different number.
  HRESULT Abort(USHORT token) override {
    calls.push_back("Abort " + std::to_string(token));
    return S_OK;
  }
  HRESULT Commit(USHORT token) override {
    calls.push_back("Commit " + std::to_string(token));
    return S_OK;
  }
};

// SetUp only makes the transactions double. A test that wants it must hand it to the storage
// itself, as the scope test does for each of its cases.
class SaveStepsTest : public DiagramTest {
 protected:
  void SetUp() override {
    DiagramTest::SetUp();
    com::MakeObject(&transactions_);
  }
  // The storage lets go of the double before the fixture's own reference is dropped, and the base
  // class tears down last because the storage belongs to it.
  void TearDown() override {
    storage_->transactions = nullptr;
    transactions_ = nullptr;
    DiagramTest::TearDown();
  }
  // Goes straight to the implementation's save, past the transaction and storage scope of the
  // public Save, so tests can look at the steps alone.
  HRESULT InternalSave(IMireloDiagram* diagram) {
    return ComPtr<IMireloDiagram>(diagram).As<IMireloDiagramImpl>()->Save(nullptr, VARIANT_TRUE,
                                                                          VARIANT_FALSE);
  }
  ComPtr<IMireloDiagram> OpenDiagram(const char16_t* name) {
    ComPtr<IMireloDiagram> diagram;
    EXPECT_EQ(
        As<ISchematicDiagramClassImpl>(network_)->GetMireloDiagram(BString(name).Get(), 3,
                                                                    diagram.Put()),
        S_OK);
    return diagram;
  }
  // Asks the template's container for a diagram by name and ignores the result code. Null means
  // that the cache has no diagram of that name, which the rename tests rely on.
  ComPtr<IMireloDiagram> OpenDiagramOfCache(const char16_t* name) {
    ComPtr<IMireloDiagram> diagram;
    As<IMireloDiagramContainer>(network_)->get_MireloDiagram(BString(name).Get(), diagram.Put());
    return diagram;
  }
  static std::u16string NameOf(IMireloDiagram* diagram) {
    BString name;
    diagram->get_Name(name.Put());
    return std::u16string(name.View());
  }

  ComPtr<RecordingTransactions> transactions_;
};

// One row of the public save test: how the storage and the stored diagram behave, then the answer
// and the transaction calls expected from Save.
struct ScopeCase {
  const char16_t* name;
  bool transactions;
  HRESULT beginAnswer;
  VARIANT_BOOL readOnly;
  HRESULT expected;
  Journal calls;
};

TEST_F(SaveStepsTest, APublicSaveThatDoesNotCommitEndsItsStorageScopeAndTakesItsTransactionBack) {
  // A storage without transactions and a refused Begin both end in E_FAIL, so Begin's own
  // E_ACCESSDENIED is not passed on. No Abort follows a Begin that failed, whereas the read-only
  // refusal comes after a good Begin and has to abort.
  const ScopeCase cases[] = {
      {u"NoTransactions", false, S_OK, VARIANT_FALSE, E_FAIL, {}},
      {u"RefusedBegin", true, E_ACCESSDENIED, VARIANT_FALSE, E_FAIL, {"Begin"}},
      // The internal save refuses a read-only diagram inside the transaction.
      {u"ReadOnly", true, S_OK, VARIANT_TRUE, SCH_E_READ_ONLY, {"Begin", "Abort 4660"}},
      {u"Saved", true, S_OK, VARIANT_FALSE, S_OK, {"Begin", "Commit 4660"}},
  };
  LONG id = 50;
  for (const ScopeCase& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.name));
    ComPtr<LoadableStoredDiagram> stored = AddStoredDiagram(c.name, ++id);
    // Makes the stored diagram ask for a storage scope, without which there would be no scope
    // calls to check.
    stored->needsScope = VARIANT_TRUE;
    stored->readOnly = c.readOnly;
    ComPtr<IMireloDiagram> diagram = OpenDiagram(c.name);
    ASSERT_TRUE(diagram);
    transactions_->calls.clear();
    transactions_->beginAnswer = c.beginAnswer;
    storage_->transactions =
        c.transactions ? ComPtr<IStoredDatasetTransaction>(transactions_.Get()) : nullptr;
    // Cleared only after the diagram is open, because loading can enter a scope as well and would
    // leave its own entries in the journal.
    stored->calls.clear();

    EXPECT_EQ(diagram->Save(nullptr), c.expected);
    EXPECT_EQ(transactions_->calls, c.calls);
    // Depth 0 shows that each scope begun was ended, in the failing cases too. The first and last
    // entries show that all other journaled calls fell inside the scope.
    EXPECT_EQ(stored->scopeDepth, 0);
    EXPECT_EQ(stored->calls.front(), "begin scope");
    EXPECT_EQ(stored->calls.back(), "end scope");
  }
}

TEST_F(SaveStepsTest, TheInternalSaveAnswersTheFailureOfTheLastStepThatFailed) {
  struct Failures {
    HRESULT layout;
    HRESULT properties;
    HRESULT expected;
  };
  // With both steps failing, the later one, the properties, gives the answer. With only the layout
  // failing, the success that follows does not hide E_FAIL. The S_OK entries also undo the
  // failures planned by the case before.
  for (const Failures& c : {Failures{E_FAIL, E_ACCESSDENIED, E_ACCESSDENIED},
                            Failures{E_FAIL, S_OK, E_FAIL}, Failures{S_OK, S_OK, S_OK}}) {
    storedD1_->failures["put_LayoutBlob"] = c.layout;
    storedD1_->failures["putref_PropertySet"] = c.properties;
    EXPECT_EQ(InternalSave(diagram_.Get()), c.expected);
  }
  // Without a context: no extent, and 0 as the context value.
  EXPECT_EQ(storedD1_->contextValue, 0.0);
}

TEST_F(SaveStepsTest, AFlushedRemovalMarksTheStoredDiagramFlag) {
  ComPtr<IMireloElement> node = Add(1, u"gone");
  ASSERT_EQ(node->Remove(), S_OK);
  // The removal is flushed before the save, so the save can no longer find it among pending
  // changes and must have been told of it by the flush.
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  VARIANT_BOOL flag = VARIANT_TRUE;
  diagram_->get_DiagramFlag(&flag);
  // The flush alone does not set the flag; the save does. The variable starts as true so that this
  // check fails if the getter writes nothing.
  ASSERT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(InternalSave(diagram_.Get()), S_OK);
  // Sixteen set bits, the pattern of VARIANT_TRUE, which is -1 as a 16-bit value.
  EXPECT_EQ(storedD1_->diagramFlag, 0xFFFF);
  diagram_->get_DiagramFlag(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
}

TEST_F(SaveStepsTest, StoredAttributesWriteTheirFieldsAndTheirPropertiesBoth) {
  // OWNER is kept in the stored diagram's field of that name, ZONE in its
  // properties; NOTE has no value on the diagram and writes nothing.
  AddAttribute(network_, u"OWNER", AttributeStorageField, AttributeEvaluationOnEvents);
  AddAttribute(network_, u"ZONE", AttributeStorageProperty, AttributeEvaluationOnEvents);
  AddAttribute(network_, u"NOTE", AttributeStorageProperty, AttributeEvaluationOnEvents);
  // OWNER comes second, after ID, so its index is 1 and the journal reads "put_Value 1". In the
  // next test it is the only field and has index 0.
  storedD1_->fields = storage_test::MakeFields(
      {storage_test::MakeField(u"ID", kFieldOID), storage_test::MakeField(u"OWNER", kFieldString, 20)});
  ComPtr<IMireloObjectImpl> data = diagram_.As<IMireloObjectImpl>();
  ASSERT_EQ(data->SetUserData(BString(u"OWNER").Get(), Variant(u"east").Get()), S_OK);
  ASSERT_EQ(data->SetUserData(BString(u"ZONE").Get(), Variant(u"north").Get()), S_OK);

  InternalSave(diagram_.Get());
  // The attributes' writes, then the flags' property set.
  EXPECT_EQ(storedD1_->writes,
            (Journal{"put_Value 1", "putref_PropertySet", "Store", "putref_PropertySet"}));
  EXPECT_EQ(TextOf(storedD1_->values[1]), u"east");
  Variant zone, note;
  storedD1_->properties->GetProperty(BString(u"ZONE").Get(), zone.Put());
  EXPECT_EQ(TextOf(zone), u"north");
  // NOTE may be absent from the property set or present but empty; both mean that no value was
  // written for it.
  EXPECT_TRUE(FAILED(storedD1_->properties->GetProperty(BString(u"NOTE").Get(), note.Put())) ||
              note.Type() == VT_EMPTY);
}

TEST_F(SaveStepsTest, AFailedStoreOfTheAttributeFieldsIsTheStepsFailure) {
  AddAttribute(network_, u"OWNER", AttributeStorageField, AttributeEvaluationOnEvents);
  storedD1_->fields = storage_test::MakeFields({storage_test::MakeField(u"OWNER", kFieldString, 20)});
  ASSERT_EQ(diagram_.As<IMireloObjectImpl>()->SetUserData(BString(u"OWNER").Get(),
                                                          Variant(u"east").Get()),
            S_OK);
  storedD1_->failures["Store"] = E_ACCESSDENIED;
  EXPECT_EQ(InternalSave(diagram_.Get()), E_ACCESSDENIED);
  // The flags' property set is still written after Store has failed, so a failing step does not
  // stop the later ones.
  EXPECT_EQ(storedD1_->writes, (Journal{"put_Value 0", "Store", "putref_PropertySet"}));
}

TEST_F(SaveStepsTest, RenameRefusesTheNameOfAnotherOpenDiagramAndAnEmptyOneBeforeAnythingChanges) {
  AddStoredDiagram(u"D2", 43);
  // Opening D2 puts it in the template's cache, where Rename finds the name taken. Keeping the
  // pointer lets the loop check that D2's entry still leads to the same object.
  ComPtr<IMireloDiagram> other = OpenDiagram(u"D2");
  ComPtr<IMireloDiagramImpl> impl = diagram_.As<IMireloDiagramImpl>();
  struct RefusedName {
    const char16_t* name;
    HRESULT expected;
  };
  for (const RefusedName& refused : {RefusedName{u"D2", SCH_E_NAME_ALREADY_USED},
                                     RefusedName{u"", E_INVALIDARG},
                                     RefusedName{nullptr, E_INVALIDARG}}) {
    SCOPED_TRACE(refused.name ? com::Utf16ToUtf8(refused.name) : "null");
    // The temporary BString lives until the end of the whole expression, so the raw pointer stays
    // valid during the call.
    EXPECT_EQ(impl->Rename(refused.name ? BString(refused.name).Get() : nullptr), refused.expected);
    EXPECT_EQ(NameOf(diagram_.Get()), u"D1");
    EXPECT_TRUE(IsSameObject(OpenDiagramOfCache(u"D1").Get(), diagram_.Get()));
    EXPECT_TRUE(IsSameObject(OpenDiagramOfCache(u"D2").Get(), other.Get()));
  }
}

TEST_F(SaveStepsTest, RenameMovesTheDiagramInTheCacheAndReloadsItFromTheRenamedStoredDiagram) {
  ComPtr<IMireloDiagramImpl> impl = diagram_.As<IMireloDiagramImpl>();
  // To its own name: it stays where it is, and reloads.
  EXPECT_EQ(impl->Rename(BString(u"D1").Get()), S_OK);
  EXPECT_TRUE(IsSameObject(OpenDiagramOfCache(u"D1").Get(), diagram_.Get()));
  // The caller renames the stored diagram first: the table gives it under the new name.
  ServeStoredDiagram(u"D3", static_cast<IStoredDiagram*>(storedD1_.Get()));
  storedD1_->needsScope = VARIANT_TRUE;
  // Cleared after the rename to its own name, so that the journal holds only the scope of the
  // reload under D3.
  storedD1_->calls.clear();
  EXPECT_EQ(impl->Rename(BString(u"D3").Get()), S_OK);
  EXPECT_EQ(NameOf(diagram_.Get()), u"D3");
  EXPECT_TRUE(IsSameObject(OpenDiagramOfCache(u"D3").Get(), diagram_.Get()));
  EXPECT_FALSE(OpenDiagramOfCache(u"D1"));
  // The reload's scope was the stored diagram's of the new name.
  EXPECT_EQ(storedD1_->calls, (Journal{"begin scope", "end scope"}));
  ComPtr<IStoredDiagram> stored;
  ASSERT_EQ(diagram_->get_SchematicDiagram(stored.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(stored.Get(), static_cast<IStoredDiagram*>(storedD1_.Get())));
  // A reload that fails is the rename's answer; the diagram has its new name.
  ServeStoredDiagram(u"D4", static_cast<IStoredDiagram*>(storedD1_.Get()));
  // Makes the reload fail after the cache and the name have changed. Rename therefore does not
  // roll back: a caller that gets an error must expect the diagram under its new name.
  storedD1_->failures["get_SpatialReference"] = E_ACCESSDENIED;
  EXPECT_EQ(impl->Rename(BString(u"D4").Get()), E_ACCESSDENIED);
  EXPECT_EQ(NameOf(diagram_.Get()), u"D4");
  // Removes the planned failure so that teardown does not run into it.
  storedD1_->failures.clear();
}

}  // namespace
}  // namespace orvo::testing
