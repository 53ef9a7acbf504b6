// Operations replayed on a diagram, saved with it and applied again when the
// diagram is opened in load mode 5 from the reopened file: the elements its
// classes make from their queries at every load end as they were saved.
#include <gtest/gtest.h>

#include <string>

#include "module/library_module.h"
#include "operations/operation_fixture.h"

namespace orvo::testing {
namespace {

class OperationReloadTest : public OperationFixture {
 protected:
  void SetUp() override {
    OperationFixture::SetUp();
    Stations({{u"A", 0, 0}, {u"B", 10, 0}, {u"C", 20, 0}, {u"D", 10, 10}});
    Lines({{u"AB", u"A", u"B"}, {u"BC", u"B", u"C"}, {u"BD", u"B", u"D"}});
  }

  // The classes of the operations the diagram keeps, in order.
  static std::string StoredClasses(IMireloDiagram* diagram) {
    ComPtr<IUnknown> held;
    ComPtr<IMireloDiagram>(diagram).As<IMireloDiagramImpl>()->get_StoredOperations(held.Put());
    ComPtr<IStoredOperationContainer> operations = held.As<IStoredOperationContainer>();
    std::string text;
    ComPtr<ISchematicStoredOperation> operation;
    if (operations) operations->Reset();
    while (operations && operations->Next(operation.Put()) == S_OK && operation) {
      CLSID clsid{};
      operation->GetClassID(&clsid);
      text += clsid == CLSID_MireloReplayableRemoveOperation      ? "remove "
              : clsid == CLSID_MireloReplayableReconnectOperation ? "reconnect "
              : clsid == CLSID_MireloReplayableReduceOperation    ? "reduce "
                                                                   : "other ";
    }
    return text;
  }
};

TEST_F(OperationReloadTest, SavedOperationsAreAppliedAgainByALoadOfMode5) {
  ComPtr<IMireloDiagram> diagram = OpenDiagram();
  ASSERT_TRUE(diagram);
  ASSERT_EQ(Describe(diagram.Get()), "A B C D | AB:A-B BC:B-C BD:B-D");
  ComPtr<IMireloReplayableOperation> removal = NewOperation(CLSID_MireloReplayableRemoveOperation);
  ASSERT_EQ(removal->put_ElementNames(Names({u"AB"}).GetAddress()), S_OK);
  ASSERT_EQ(removal->Replay(diagram.Get()), S_OK);
  ComPtr<IMireloReplayableOperation> reconnection =
      NewOperation(CLSID_MireloReplayableReconnectOperation);
  ASSERT_EQ(reconnection->put_ElementNames(Names({u"BD", u"D", u"A"}).GetAddress()), S_OK);
  ASSERT_EQ(reconnection.As<IMireloReplayableReconnectOperation>()->put_FromOperation(0), S_OK);
  ASSERT_EQ(reconnection.As<IMireloReplayableReconnectOperation>()->put_PortNumber(0), S_OK);
  ASSERT_EQ(reconnection->Replay(diagram.Get()), S_OK);
  // D is left alone by the reconnection; C is an end node.
  ComPtr<IMireloReplayableOperation> reduction = NewOperation(CLSID_MireloReplayableReduceOperation);
  ASSERT_EQ(reduction->put_ElementNames(Names({u"D", u"C"}).GetAddress()), S_OK);
  ASSERT_EQ(reduction->Replay(diagram.Get()), S_OK);
  const std::string edited = Describe(diagram.Get());
  ASSERT_EQ(edited, "A B | BD:B-A");
  ASSERT_EQ(diagram->Save(nullptr), S_OK) << Utf8(LastErrorDescription());
  removal = reconnection = reduction = nullptr;
  CloseDiagram(&diagram);

  Reopen();
  // Mode 1 builds the classes from their queries and applies nothing.
  diagram = OpenDiagram(1);
  ASSERT_TRUE(diagram);
  EXPECT_EQ(Describe(diagram.Get()), "A B C D | AB:A-B BC:B-C BD:B-D");
  EXPECT_EQ(StoredClasses(diagram.Get()), "remove reconnect reduce ");
  CloseDiagram(&diagram);
  // Mode 5 builds them and applies the stored operations, which stay as they were.
  diagram = OpenDiagram(5);
  ASSERT_TRUE(diagram);
  EXPECT_EQ(Describe(diagram.Get()), edited);
  EXPECT_EQ(StoredClasses(diagram.Get()), "remove reconnect reduce ");
  // Saved again, it keeps the same operations.
  ASSERT_EQ(diagram->Save(nullptr), S_OK) << Utf8(LastErrorDescription());
  CloseDiagram(&diagram);
  diagram = OpenDiagram(5);
  EXPECT_EQ(Describe(diagram.Get()), edited);
  EXPECT_EQ(StoredClasses(diagram.Get()), "remove reconnect reduce ");
  CloseDiagram(&diagram);
  // A host that registers the server and unregisters it again takes the
  // classes' category keys with it while the module stays loaded: a load
  // still makes the operations again from their bytes.
  Reopen();
  ASSERT_EQ(LibraryRegisterServer(), S_OK);
  ASSERT_EQ(LibraryUnregisterServer(), S_OK);
  diagram = OpenDiagram(5);
  ASSERT_TRUE(diagram);
  EXPECT_EQ(Describe(diagram.Get()), edited);
  CloseDiagram(&diagram);
}

}  // namespace
}  // namespace orvo::testing
