// Children of a dataset for its tests: a data source, an element class, a
// diagram template and a user dispatch, each standing on SchematicChildReference
// as the library's own children do, with a name, an ID and a parent, and
// terminating the way they do (their termination takes them out of the
// dataset's registry). Each logs what it is told into the test's ChildLog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dataset/child_reference.h"
#include "dataset/enumerator_fill.h"
#include "dataset/schematic_dataset.h"
#include "framework/bstring.h"
#include "support/dataset/interface_stubs.h"

namespace orvo::testing {

// What the children of the running test were told, in order, and how many live.
struct ChildLog {
  std::vector<std::string> events;
  int alive = 0;

  static ChildLog& Current() {
    static ChildLog log;
    return log;
  }
};

// What every test child shares: its dataset (uncounted), name, ID and life count.
class TestChildBase : public SchematicChildReference {
 public:
  TestChildBase(SchematicDataset* dataset, std::u16string_view name, LONG id)
      : dataset_(dataset), name_(name), id_(id) {
    ++ChildLog::Current().alive;
  }
  ~TestChildBase() override { --ChildLog::Current().alive; }

  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }

  std::u16string_view Name() const { return name_.View(); }
  void SetName(std::u16string_view name) { name_ = BString(name); }
  void SetId(LONG id) { id_ = id; }
  bool Terminated() const { return terminated_; }
  // A termination that does not take the child out of the dataset's registry.
  void ForgetDataset() { dataset_ = nullptr; }
  // Work the child does while it terminates, before its removal.
  std::function<void()> onTerminate;

 protected:
  static void Log(std::string event) { ChildLog::Current().events.push_back(std::move(event)); }
  std::string Tag() const;
  // The first time only: true when this call terminates the child.
  bool TerminateOnce() {
    if (terminated_) return false;
    terminated_ = true;
    Log("terminate " + Tag());
    if (onTerminate) onTerminate();
    return true;
  }

  SchematicDataset* dataset_;
  BString name_;
  LONG id_;
  bool terminated_ = false;
};

class TestDataSource final : public TestChildBase,
                             public StubOf<TestDataSource, ISchematicDataSource>,
                             public StubOf<TestDataSource, ISchematicDataSourceImpl> {
 public:
  using TestChildBase::TestChildBase;
  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
  HRESULT put_Name(BSTR name) override;
  HRESULT get_ID(LONG* id) override;
  HRESULT Terminate() override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
};

class TestDiagramClass;

class TestElementClass final : public TestChildBase,
                               public StubOf<TestElementClass, ISchematicElementClass>,
                               public StubOf<TestElementClass, ISchematicElementClassImpl>,
                               public StubOf<TestElementClass, ISchematicObjectClassImpl> {
 public:
  using TestChildBase::TestChildBase;
  // The parent (uncounted) and the templates that use the class (counted).
  void SetParent(ISchematicElementClass* parent) { parent_ = parent; }
  void UsedBy(ISchematicDiagramClass* diagramClass) {
    templates_.push_back(ComPtr<ISchematicDiagramClass>(diagramClass));
  }
  void ClearUsers() { templates_.clear(); }

  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
  HRESULT put_Name(BSTR name) override;
  HRESULT get_Parent(ISchematicElementClass** parent) override;
  HRESULT get_SchematicDiagramClasses(IEnumSchematicDiagramClass** templates) override;
  HRESULT get_ID(LONG* id) override;
  HRESULT ResolveParent() override;
  HRESULT Terminate() override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  ISchematicElementClass* parent_ = nullptr;
  std::vector<ComPtr<ISchematicDiagramClass>> templates_;
};

class TestDiagramClass final : public TestChildBase,
                               public StubOf<TestDiagramClass, ISchematicDiagramClass>,
                               public StubOf<TestDiagramClass, ISchematicDiagramClassImpl>,
                               public StubOf<TestDiagramClass, ISchematicObjectClassImpl>,
                               public StubOf<TestDiagramClass, IMireloDiagramContainer> {
 public:
  using TestChildBase::TestChildBase;
  void SetParent(ISchematicDiagramClass* parent) { parent_ = parent; }
  // A diagram open in the template (counted).
  void Open(IMireloDiagram* diagram) { open_.push_back(ComPtr<IMireloDiagram>(diagram)); }

  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
  HRESULT put_Name(BSTR name) override;
  HRESULT get_ParentSchematicDiagramClass(ISchematicDiagramClass** parent) override;
  HRESULT get_ID(LONG* id) override;
  HRESULT ResolveParent() override;
  HRESULT Terminate() override;
  HRESULT RenameElementClass(BSTR oldName, BSTR newName) override;
  HRESULT RemoveElementClass(BSTR name) override;
  HRESULT get_MireloDiagrams(IEnumMireloDiagram** diagrams) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  ISchematicDiagramClass* parent_ = nullptr;
  std::vector<ComPtr<IMireloDiagram>> open_;
};

class TestUserDispatch final : public TestChildBase,
                               public StubOf<TestUserDispatch, ISchematicUserDispatch>,
                               public StubOf<TestUserDispatch, ISchematicUserDispatchImpl> {
 public:
  using TestChildBase::TestChildBase;
  HRESULT get_ProgID(BSTR* progId) override { return name_.CopyTo(progId); }
  HRESULT Terminate() override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
};

// A new child of `dataset` (parent set, creation reference in the hold).
template <class Child>
ChildHold NewChild(SchematicDataset& dataset, std::u16string_view name, LONG id = -2,
                   Child** made = nullptr) {
  auto* child = new Child(&dataset, name, id);
  child->put_Parent(dataset.AsParent());
  if (made) *made = child;
  return ChildHold(static_cast<ISchematicChildReference*>(child));
}

// Registers a new child as a loader does; the child, or null when refused.
template <class Child>
Child* AddChild(SchematicDataset& dataset, SchematicDataset::Registry registry,
                std::u16string_view name, LONG id = -2) {
  Child* child = nullptr;
  ChildHold hold = NewChild<Child>(dataset, name, id, &child);
  if (FAILED(dataset.RegisterChild(registry, dataset.KeyOf(registry, name), hold))) return nullptr;
  return child;
}

}  // namespace orvo::testing
