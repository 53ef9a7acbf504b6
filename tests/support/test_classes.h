// Test classes standing for the library's later classes, built on the frame's
// object base the way those classes will be.
#pragma once

#include <atomic>
#include <stdexcept>
#include <vector>

#include "com/com_ptr.h"
#include "com/errorinfo.h"
#include "frame/class_factory.h"
#include "frame/connection_point_container.h"
#include "frame/unknown.h"
#include "interfaces/attributes.h"
#include "interfaces/dataset.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/features.h"
#include "interfaces/object_classes.h"
#include "support/dataset/interface_stubs.h"

namespace orvo::testing {

// A class factory of T, as an object map entry holds one.
template <class Factory>
ComPtr<IClassFactory> MakeFactoryOf() {
  ComPtr<IClassFactory> factory;
  if (FAILED(MakeFactory<Factory>(factory.Put()))) factory = nullptr;
  return factory;
}
template <class T>
ComPtr<IClassFactory> FactoryOf() {
  return MakeFactoryOf<ClassFactory<T>>();
}

struct ITestWidget : IUnknown {
  static constexpr IID iid = "{6F2C7B10-3D5E-4C1A-9B7E-0A1B2C3D4E01}"_guid;
  virtual HRESULT Poke(LONG* pokes) = 0;
};

// An interface extending another one: answering it answers its parent too.
struct ITestGadget : ITestWidget {
  ORVO_EXTENDS(ITestGadget, ITestWidget);
  static constexpr IID iid = "{6F2C7B10-3D5E-4C1A-9B7E-0A1B2C3D4E02}"_guid;
  virtual HRESULT Twist() = 0;
};

inline constexpr CLSID CLSID_TestWidget = "{6F2C7B10-3D5E-4C1A-9B7E-0A1B2C3D4E10}"_guid;

// A creatable class without error information.
class TestWidget : public Unknown, public Delegating<TestWidget, ITestGadget> {
 public:
  explicit TestWidget(IUnknown* outer = nullptr) : Unknown(outer) { ++alive; }
  ~TestWidget() override { --alive; }

  const OLECHAR* GetClassName() override { return u"TestWidget"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(CLSID_TestWidget, clsid); }
  void FinalRelease() override { ++finalReleases; }

  HRESULT Poke(LONG* pokes) override {
    if (!pokes) return E_POINTER;
    *pokes = ++pokes_;
    return S_OK;
  }
  HRESULT Twist() override { return S_OK; }

  static inline std::atomic<int> alive{0};
  static inline std::atomic<int> finalReleases{0};

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<ITestGadget>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  LONG pokes_ = 0;
};

// A class that offers error information, as the schema and diagram classes do.
class TestErrorWidget final : public TestWidget {
 public:
  using TestWidget::TestWidget;
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }
};

// A class whose construction fails with `Failure`.
template <class Failure>
class FailingWidget final : public TestWidget {
 public:
  explicit FailingWidget(IUnknown* outer) : TestWidget(outer) { throw Failure("construction"); }
};
struct OutOfMemory : std::bad_alloc {
  explicit OutOfMemory(const char*) {}
};
using OutOfMemoryWidget = FailingWidget<OutOfMemory>;
using BrokenWidget = FailingWidget<std::runtime_error>;

// An outer object that aggregates a TestWidget and hands out its interfaces.
class TestAggregate final : public Unknown {
 public:
  TestAggregate();
  ~TestAggregate() override;
  IUnknown* Inner() const { return inner_; }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  IUnknown* inner_ = nullptr;  // the inner object's non-delegating unknown
};

// An item answering every item interface of the enumerators.
class TestItem final : public Unknown,
                       public StubOf<TestItem, ISchematicQueryParameter>,
                       public StubOf<TestItem, IMireloFeature>,
                       public StubOf<TestItem, IMireloFeatureAssociation>,
                       public StubOf<TestItem, ISchematicAttribute>,
                       public StubOf<TestItem, ISchematicBuilderRule>,
                       public StubOf<TestItem, ISchematicDataSource>,
                       public StubOf<TestItem, ISchematicDiagramClass>,
                       public StubOf<TestItem, ISchematicDiagramClassEntry>,
                       public StubOf<TestItem, ISchematicElementClass>,
                       public StubOf<TestItem, ISchematicUserDispatch>,
                       public StubOf<TestItem, IMireloDiagram>,
                       public StubOf<TestItem, IMireloElement>,
                       public StubOf<TestItem, IMireloFeatureClass>,
                       public StubOf<TestItem, IMireloLink>,
                       public StubOf<TestItem, IMireloNodeOnLink>,
                       public StubOf<TestItem, IMireloSubLink>,
                       public StubOf<TestItem, IMireloFeatureLink>,
                       public StubOf<TestItem, IMireloFeatureNodeOnLink>,
                       public StubOf<TestItem, IMireloFeatureSubLink> {
 public:
  explicit TestItem(int id = 0) : id_(id) {}
  int Id() const { return id_; }

  // ISchematicObjectClass is the first part of both class interfaces: the
  // element class's answers for it.
  template <class I>
  I* As() {
    if constexpr (std::is_same_v<I, ISchematicObjectClass>) {
      return static_cast<ISchematicElementClass*>(this);
    } else if constexpr (std::is_same_v<I, IMireloFeature>) {
      // The kinds' feature interfaces begin with IMireloFeature too.
      return static_cast<StubOf<TestItem, IMireloFeature>*>(this);
    } else {
      return static_cast<I*>(this);
    }
  }
  // Every item of an enumerator is handed out through the item interface; this
  // finds the item behind one.
  static TestItem* Behind(IUnknown* item);

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  int id_;
};

struct ITestEvents : IUnknown {
  static constexpr IID iid = "{6F2C7B10-3D5E-4C1A-9B7E-0A1B2C3D4E20}"_guid;
  virtual HRESULT OnChange(LONG value) = 0;
};
struct ITestOtherEvents : IUnknown {
  static constexpr IID iid = "{6F2C7B10-3D5E-4C1A-9B7E-0A1B2C3D4E21}"_guid;
  virtual HRESULT OnOther() = 0;
};
struct ITestMoreEvents : IUnknown {
  static constexpr IID iid = "{6F2C7B10-3D5E-4C1A-9B7E-0A1B2C3D4E22}"_guid;
  virtual HRESULT OnMore() = 0;
};

// An event source with three outgoing interfaces, as the dataset has.
class TestEventSource final : public ConnectionPointContainer {
 public:
  explicit TestEventSource(IUnknown* outer = nullptr);
  // Calls OnChange(value) on every sink of ITestEvents.
  void FireChange(LONG value);
};

// A sink of ITestEvents that records what it receives and does as it is told.
class TestSink final : public Unknown, public Delegating<TestSink, ITestEvents> {
 public:
  explicit TestSink(std::vector<int>* calls = nullptr, int id = 0) : calls_(calls), id_(id) {}

  HRESULT OnChange(LONG value) override;

  // During its next event: unadvise `cookie` at `point`, or throw.
  void UnadviseDuringEvent(IConnectionPoint* point, DWORD cookie) {
    unadvisePoint_ = point;
    unadviseCookie_ = cookie;
  }
  void ThrowDuringEvent() { throw_ = true; }
  LONG LastValue() const { return last_; }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  std::vector<int>* calls_;
  int id_;
  LONG last_ = 0;
  IConnectionPoint* unadvisePoint_ = nullptr;
  DWORD unadviseCookie_ = 0;
  bool throw_ = false;
};

}  // namespace orvo::testing
