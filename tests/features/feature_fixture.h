// The fixture of the feature adapter's tests: the diagram fixture's open
// diagram "D1" of the template "Network" and the dataset's in-memory workspace.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "com/com_object.h"
#include "diagram/diagram_fixture.h"
#include "features/mirelo_feature_class.h"
#include "features/mirelo_workspace.h"
#include "host/geodatabase/event_interfaces.h"
#include "interfaces/class_ids.h"

namespace orvo::testing {

// A sink of the workspace's dataset events and edit events, recording what it is told.
class WorkspaceEventsSink final
    : public com::Object<WorkspaceEventsSink, IWorkspaceDatasetEvents, IWorkspaceEditEvents> {
 public:
  std::vector<std::string> calls;
  // Runs when a dataset is announced, before it is recorded.
  std::function<void(IDataset*)> onCreated;

  HRESULT OnDatasetCreated(IDataset* dataset) override {
    if (onCreated) onCreated(dataset);
    calls.push_back("created");
    return E_FAIL;  // the workspace does not look at it
  }
  HRESULT Reserved2(IUnknown*, IUnknown*, IUnknown*) override { return Called("fire4"); }
  HRESULT Reserved3(IUnknown*) override { return Called("fire5"); }
  HRESULT OnStartEditing(VARIANT_BOOL) override { return Called("start editing"); }
  HRESULT OnStopEditing(VARIANT_BOOL) override { return Called("stop editing"); }
  HRESULT OnStartEditOperation() override { return Called("start operation"); }
  HRESULT OnAbortEditOperation() override { return Called("abort operation"); }
  HRESULT OnStopEditOperation() override { return Called("stop operation"); }
  HRESULT OnUndoEditOperation() override { return Called("undo"); }
  HRESULT OnRedoEditOperation() override { return Called("redo"); }

 private:
  HRESULT Called(const char* what) {
    calls.emplace_back(what);
    return S_OK;
  }
};

class FeatureTest : public DiagramTest {
 protected:
  void SetUp() override {
    DiagramTest::SetUp();
    ComPtr<ISchematicDatasetImpl> impl = As<ISchematicDatasetImpl>();
    ASSERT_EQ(impl->get_MireloWorkspace(workspace_.Put()), S_OK);
    nodes_ = NewElementClass(u"Nodes", 1);
  }
  void TearDown() override {
    workspace_ = nullptr;
    DiagramTest::TearDown();
  }

  // The workspace's feature class of the pair.
  ComPtr<IMireloFeatureClass> FeatureClassOf(IMireloDiagram* diagram,
                                             SchematicElementClass* elementClass,
                                             HRESULT expected = S_OK) {
    ComPtr<IMireloFeatureClass> made;
    EXPECT_EQ(workspace_->GetFeatureClass(diagram, Public(elementClass), made.Put()), expected);
    return made;
  }
  static MireloFeatureClass* Impl(IMireloFeatureClass* featureClass) {
    return static_cast<MireloFeatureClass*>(featureClass);
  }
  template <class I>
  ComPtr<I> WorkspaceAs() {
    return workspace_.As<I>();
  }
  // Advises a new sink at the workspace's point of `IEvents`.
  template <class IEvents>
  ComPtr<WorkspaceEventsSink> Advise(DWORD* cookie) {
    ComPtr<WorkspaceEventsSink> sink;
    com::MakeObject(&sink);
    ComPtr<IConnectionPoint> point;
    WorkspaceAs<IConnectionPointContainer>()->FindConnectionPoint(IEvents::iid, point.Put());
    EXPECT_TRUE(point);
    if (point) point->Advise(static_cast<IEvents*>(sink.Get()), cookie);
    return sink;
  }
  static std::vector<std::u16string> FieldNames(IFields* fields) {
    std::vector<std::u16string> names;
    LONG count = 0;
    fields->get_FieldCount(&count);
    for (LONG index = 0; index < count; ++index) {
      ComPtr<IField> field;
      fields->get_Field(index, field.Put());
      BString name;
      field->get_Name(name.Put());
      names.emplace_back(name.View());
    }
    return names;
  }

  // The attribute of that name of the class itself.
  ComPtr<ISchematicAttribute> Attribute(SchematicObjectClass* klass, const char16_t* name) {
    ComPtr<ISchematicAttribute> found;
    As<ISchematicAttributeContainer>(klass)->GetSchematicAttribute(BString(name).Get(),
                                                                   VARIANT_FALSE, found.Put());
    return found;
  }
  static TestAttribute* Test(ISchematicAttribute* attribute) {
    return dynamic_cast<TestAttribute*>(
        ComPtr<ISchematicAttribute>(attribute).As<ISchematicAttributeImpl>().Get());
  }

  ComPtr<IMireloWorkspaceImpl> workspace_;
  SchematicElementClass* nodes_ = nullptr;
};

}  // namespace orvo::testing
