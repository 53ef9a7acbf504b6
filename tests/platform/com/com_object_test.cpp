/*
 * Checks how com::Object answers interface queries, counts references, turns constructor failures
 * into codes and takes part in aggregation. The classes here each bring one difficulty: Square
 * adds a tear-off to its listed interfaces, Stamped has another base in front, Throwing fails
 * while being built, and Outer aggregates a Square. Square and Stamped keep liveObjects up to
 * date, and the ComObject fixture expects it to be 0 once a test body and its local pointers are
 * gone.
 */
#include "com/com_object.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct IShape : IUnknown {
  static constexpr IID iid = "{9D1C0E6B-2F4A-4B7E-8C53-A1F0D2E3B4C5}"_guid;
  virtual int Corners() = 0;
};

// Square lists IPolygon but not IShape, and still has to answer the identifier of IShape;
// ORVO_EXTENDS states that parent link.
struct IPolygon : IShape {
  static constexpr IID iid = "{9D1C0E6B-2F4A-4B7E-8C53-A1F0D2E3B4C6}"_guid;
  ORVO_EXTENDS(IPolygon, IShape);
  virtual int Sides() = 0;
};

struct ILabel : IUnknown {
  static constexpr IID iid = "{9D1C0E6B-2F4A-4B7E-8C53-A1F0D2E3B4C7}"_guid;
  virtual int Length() = 0;
};

struct IExtra : IUnknown {
  static constexpr IID iid = "{9D1C0E6B-2F4A-4B7E-8C53-A1F0D2E3B4C8}"_guid;
  virtual int Value() = 0;
};

// Counts live objects, so that tests see when an object is destroyed.
int liveObjects = 0;

// IPolygon and ILabel each bring an IUnknown part of their own, so a Square has several addresses
// that could pass for its unknown. The identity tests check that queries settle on one.
class Square final : public com::Object<Square, IPolygon, ILabel> {
 public:
  Square() { ++liveObjects; }
  explicit Square(int length) : length_(length) { ++liveObjects; }
  ~Square() override { --liveObjects; }
  int Corners() override { return 4; }
  int Sides() override { return 4; }
  int Length() override { return length_; }

 protected:
  // A tear-off kept in the object itself, to show the extra identifiers.
  HRESULT QueryOther(REFIID riid, void** object) override {
    // Asked for identifiers that the listed interfaces do not cover. The refusal does not touch
    // the out parameter, so the clearing that the tests expect is done outside this method.
    if (!(riid == IExtra::iid)) return E_NOINTERFACE;
    *object = static_cast<IExtra*>(&extra_);
    // The caller receives a counted pointer, and releasing the tear-off later lands on the Square,
    // so the reference is taken there too.
    AddRef();
    return S_OK;
  }

 private:
  // Sends all three IUnknown methods to the Square, which gives IExtra the same count and
  // identity. The owner is a plain pointer: the Extra is a member of the Square and cannot outlive
  // it, and a counted one would keep the Square alive for good.
  struct Extra final : IExtra {
    explicit Extra(Square* owner) : owner(owner) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
      return owner->QueryInterface(riid, object);
    }
    ULONG AddRef() override { return owner->AddRef(); }
    ULONG Release() override { return owner->Release(); }
    int Value() override { return 99; }
    Square* owner;
  };
  int length_ = 1;
  // Both constructors run this initializer. The Square is not complete yet, but Extra only stores
  // the pointer.
  Extra extra_{this};
};

class Throwing final : public com::Object<Throwing, ILabel> {
 public:
  // Kind 0 stands for lack of memory and other values for any other exception, since the two
  // become different codes.
  explicit Throwing(int kind) {
    if (kind == 0) throw std::bad_alloc();
    throw std::runtime_error("refused");
  }
  int Length() override { return 0; }
};

// An object whose COM part is not the first of its bases, so that the object's
// own unknown lies elsewhere than at the start of the whole object.
struct Stamp {
  virtual ~Stamp() = default;
  // Read back through ILabel::Length, so a wrongly adjusted object pointer would not give 42.
  int stamp = 42;
};

class Stamped final : public Stamp, public com::Object<Stamped, ILabel> {
 public:
  Stamped() { ++liveObjects; }
  ~Stamped() override { --liveObjects; }
  int Length() override { return stamp; }
};

// A hand-written outer object that aggregates a Square.
class Outer final : public IExtra {
 public:
  // The members are initialized before this body runs, so refs is already 1 when the inner object
  // receives its outer. IUnknown is the one interface that may be asked for here.
  Outer() { EXPECT_EQ(com::CreateComInstance<Square>(this, IUnknown::iid, inner.PutVoid()), S_OK); }
  HRESULT QueryInterface(REFIID riid, void** object) override {
    // IUnknown must be answered here, or callers would see the inner object's identity instead of
    // the outer's. IExtra is answered here too and hides the tear-off of the Square, so Value
    // gives 7 and not 99.
    if (riid == IUnknown::iid || riid == IExtra::iid) {
      *object = static_cast<IExtra*>(this);
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(riid, object);  // the inner object's interfaces
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }  // lives on the test's stack
  int Value() override { return 7; }

  ULONG refs = 1;
  // Holds the inner object's own unknown, whose count is separate from refs, so outer and inner do
  // not keep each other alive.
  ComPtr<IUnknown> inner;
};

class ComObject : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(liveObjects, 0) << "every object was released"; }
};

TEST_F(ComObject, AnswersItsInterfacesAndTheirParents) {
  ComPtr<Square> square;
  ASSERT_EQ(com::MakeObject(&square, 3), S_OK);
  struct Case {
    IID iid;
    HRESULT result;
  };
  for (const Case& c : {Case{IUnknown::iid, S_OK}, Case{IShape::iid, S_OK},
                        Case{IPolygon::iid, S_OK}, Case{ILabel::iid, S_OK}, Case{IExtra::iid, S_OK},
                        Case{IClassFactory::iid, E_NOINTERFACE}}) {
    // Neither null nor a usable address, so a refusal that left the out parameter alone would be
    // noticed.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(square->Inner()->QueryInterface(c.iid, &object), c.result);
    if (SUCCEEDED(c.result)) {
      // The interfaces tried here derive from IUnknown in a single line, so the returned pointer
      // can be used as one. The call gives back the reference the query added.
      static_cast<IUnknown*>(object)->Release();
    } else {
      EXPECT_EQ(object, nullptr) << "a refusal clears the out";
    }
  }
  // Starts from ILabel, a separate base, so IShape can only be reached by a query and not by a
  // pointer conversion.
  ComPtr<IShape> shape = ComPtr<ILabel>(square.Get()).As<IShape>();
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->Corners(), 4);
  EXPECT_EQ(shape.As<IPolygon>()->Sides(), 4) << "the parent's pointer is the child's";
  EXPECT_EQ(shape.As<ILabel>()->Length(), 3);
  EXPECT_EQ(shape.As<IExtra>()->Value(), 99);
  EXPECT_EQ(shape->QueryInterface(IShape::iid, nullptr), E_POINTER);
}

TEST_F(ComObject, EveryInterfaceLeadsToOneIdentity) {
  ComPtr<Square> square;
  com::MakeObject(&square);
  ComPtr<IUnknown> fromLabel = ComPtr<ILabel>(square.Get()).As<IUnknown>();
  ComPtr<IUnknown> fromPolygon = ComPtr<IPolygon>(square.Get()).As<IUnknown>();
  // This way leads through the tear-off, whose query must be passed to the Square or it would
  // present a second identity.
  ComPtr<IUnknown> fromExtra = ComPtr<ILabel>(square.Get()).As<IExtra>().As<IUnknown>();
  EXPECT_EQ(fromLabel.Get(), square->Inner());
  EXPECT_EQ(fromPolygon.Get(), square->Inner());
  EXPECT_EQ(fromExtra.Get(), square->Inner());
  // The two pointers are different bases of one object and so differ in address; the comparison
  // has to go by identity.
  EXPECT_TRUE(
      IsSameObject(static_cast<ILabel*>(square.Get()), static_cast<IPolygon*>(square.Get())));
  EXPECT_FALSE(square->IsAggregated());
}

TEST_F(ComObject, CountsReferencesAndDiesWithTheLast) {
  ComPtr<ILabel> label;
  ASSERT_EQ(com::CreateComInstance<Square>(nullptr, ILabel::iid, label.PutVoid()), S_OK);
  EXPECT_EQ(liveObjects, 1);
  // label holds the one reference from creation, so adding another gives 2.
  EXPECT_EQ(label->AddRef(), 2u);
  EXPECT_EQ(label->Release(), 1u);
  label.Reset();
  EXPECT_EQ(liveObjects, 0);

  // Whatever the object answers with, the caller holds its one reference: the
  // object's own unknown, a parent's identifier and a tear-off alike.
  for (const IID& iid : {IUnknown::iid, IShape::iid, IPolygon::iid, IExtra::iid}) {
    ComPtr<IUnknown> made;
    ASSERT_EQ(com::CreateComInstance<Square>(nullptr, iid, made.PutVoid()), S_OK);
    EXPECT_EQ(made->AddRef(), 2u);
    EXPECT_EQ(made->Release(), 1u);
    made.Reset();
    EXPECT_EQ(liveObjects, 0);
  }

  // An identifier the class lacks destroys the object it made.
  ComPtr<IClassFactory> none;
  EXPECT_EQ(com::CreateComInstance<Square>(nullptr, IClassFactory::iid, none.PutVoid()),
            E_NOINTERFACE);
  EXPECT_EQ(liveObjects, 0);
}

TEST_F(ComObject, OwnUnknownReachesAnObjectWhoseComPartIsNotFirst) {
  ComPtr<IUnknown> identity;
  ASSERT_EQ(com::CreateComInstance<Stamped>(nullptr, IUnknown::iid, identity.PutVoid()), S_OK);
  ComPtr<ILabel> label;
  ASSERT_EQ(identity->QueryInterface(ILabel::iid, label.PutVoid()), S_OK);
  EXPECT_EQ(label->Length(), 42);
  // identity and label hold one reference each, so the next makes 3: both interfaces share one
  // counter, although the COM part does not start the object.
  EXPECT_EQ(identity->AddRef(), 3u);
  EXPECT_EQ(identity->Release(), 2u);
  label.Reset();
  EXPECT_EQ(liveObjects, 1);
  identity.Reset();
  EXPECT_EQ(liveObjects, 0) << "the last release destroys the whole object";
}

TEST_F(ComObject, ConstructionFailuresBecomeCodes) {
  // No exception may leave these calls, as a COM caller expects a code. The last argument goes to
  // the constructor of Throwing and picks the exception.
  ComPtr<ILabel> label;
  EXPECT_EQ(com::CreateComInstance<Throwing>(nullptr, ILabel::iid, label.PutVoid(), 0),
            E_OUTOFMEMORY);
  EXPECT_EQ(com::CreateComInstance<Throwing>(nullptr, ILabel::iid, label.PutVoid(), 1), E_FAIL);
  ComPtr<Throwing> made;
  EXPECT_EQ(com::MakeObject(&made, 0), E_OUTOFMEMORY);
  EXPECT_FALSE(made);
  EXPECT_EQ(com::CreateComInstance<Square>(nullptr, ILabel::iid, nullptr), E_POINTER);
}

TEST_F(ComObject, AggregatedObjectCountsOnItsOuter) {
  Outer outer;
  ASSERT_TRUE(outer.inner);
  EXPECT_EQ(liveObjects, 1);

  ComPtr<ILabel> label;
  ASSERT_EQ(outer.QueryInterface(ILabel::iid, label.PutVoid()), S_OK);
  EXPECT_EQ(outer.refs, 2u) << "the inner interface's reference is the outer's";

  // Through the inner object's interface, identity and other interfaces are the outer's.
  ComPtr<IUnknown> identity;
  ASSERT_EQ(label->QueryInterface(IUnknown::iid, identity.PutVoid()), S_OK);
  // A caller who holds only ILabel cannot tell that an inner object exists.
  EXPECT_EQ(identity.Get(), static_cast<IExtra*>(&outer));
  ComPtr<IExtra> extra;
  ASSERT_EQ(label->QueryInterface(IExtra::iid, extra.PutVoid()), S_OK);
  EXPECT_EQ(extra->Value(), 7);
  identity.Reset();
  extra.Reset();
  label.Reset();
  EXPECT_EQ(outer.refs, 1u);

  // Only the inner unknown itself answers the inner object's own identity, and
  // counts it on the inner object.
  IUnknown* own = nullptr;
  ASSERT_EQ(outer.inner->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&own)), S_OK);
  EXPECT_EQ(own, outer.inner.Get());
  EXPECT_EQ(outer.refs, 1u);
  // outer.inner and own were the two references on the inner object, so one is left, and refs of
  // the outer has not moved.
  EXPECT_EQ(own->Release(), 1u);

  outer.inner.Reset();
  EXPECT_EQ(liveObjects, 0) << "the outer's reference on the inner unknown owns it";
}

// An interface of an aggregated object counts on the outer. Handing out ILabel at creation would
// leave nobody with the inner unknown that controls the new object's life, so the request is
// refused.
TEST_F(ComObject, AggregationAsksForTheUnknownOnly) {
  Outer outer;
  ComPtr<ILabel> label;
  EXPECT_EQ(com::CreateComInstance<Square>(&outer, ILabel::iid, label.PutVoid()),
            CLASS_E_NOAGGREGATION);
  EXPECT_FALSE(label);
  EXPECT_EQ(liveObjects, 1) << "only the outer's own inner object";
  outer.inner.Reset();
}

TEST_F(ComObject, FactoryCreatesPlainAndAggregatedObjects) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(com::CreateComInstance<com::ClassFactory<Square>>(nullptr, IClassFactory::iid,
                                                              factory.PutVoid()),
            S_OK);
  ComPtr<IPolygon> polygon;
  ASSERT_EQ(factory->CreateInstance(nullptr, IPolygon::iid, polygon.PutVoid()), S_OK);
  EXPECT_EQ(polygon->Sides(), 4);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);

  Outer outer;
  // A second Square under the same outer, next to the one its constructor made; each has its own
  // inner unknown and must be released separately.
  ComPtr<IUnknown> inner;
  ASSERT_EQ(factory->CreateInstance(&outer, IUnknown::iid, inner.PutVoid()), S_OK);
  ComPtr<IExtra> viaInner;
  // The temporary ILabel counts on the outer and is released when the statement ends. The query
  // through it reaches the outer, hence 7 and not the 99 of the tear-off.
  ASSERT_EQ(inner.As<ILabel>()->QueryInterface(IExtra::iid, viaInner.PutVoid()), S_OK);
  EXPECT_EQ(viaInner->Value(), 7);
  viaInner.Reset();
  inner.Reset();
  outer.inner.Reset();
}

TEST_F(ComObject, ClassRegistrationMakesTheClassCreatableWhileItLives) {
  constexpr CLSID kSquare = "{9D1C0E6B-2F4A-4B7E-8C53-A1F0D2E3B400}"_guid;
  ComPtr<ILabel> label;
  {
    // Lives for this block only; at its end the class must stop being creatable.
    com::ClassRegistration<Square> registration(kSquare);
    ASSERT_EQ(CoCreateInstance(kSquare, nullptr, CLSCTX_ALL, ILabel::iid, label.PutVoid()), S_OK);
    EXPECT_EQ(label->Length(), 1);
  }
  // The object has outlived its registration, which it does not depend on. It is released here so
  // that the failing creation below starts from an empty pointer.
  label.Reset();
  EXPECT_EQ(CoCreateInstance(kSquare, nullptr, CLSCTX_ALL, ILabel::iid, label.PutVoid()),
            REGDB_E_CLASSNOTREG);
}

}  // namespace
