// Copies of stored values that share no object with the original where the
// object can be cloned.
#include <gtest/gtest.h>

#include "com/com_object.h"
#include "com/dispatch.h"
#include "host/geodatabase/variant_equality.h"
#include "host/geometry/interfaces.h"

namespace {

using host::geodatabase::CloneValue;

// What a value object does when it is asked to be copied.
enum class Copying { kClones, kCloneFails, kAnswersNoClone, kAnswersANullClone };

// A value object, as a host's objects are: it answers IDispatch, and IClone
// as `copying` says. `live` counts the objects that exist, clones included.
class ValueObject final : public com::Object<ValueObject, IDispatch> {
 public:
  explicit ValueObject(Copying copying) : copying_(copying) { ++live; }
  ~ValueObject() override { --live; }

  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  inline static int live = 0;

 protected:
  HRESULT QueryOther(REFIID riid, void** object) override {
    if (!(riid == IClone::iid) || copying_ == Copying::kAnswersNoClone) return E_NOINTERFACE;
    if (copying_ == Copying::kAnswersANullClone) return S_OK;
    *object = &clone_;
    AddRef();
    return S_OK;
  }

 private:
  struct Cloner final : IClone {
    explicit Cloner(ValueObject* owner) : owner(owner) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
      return owner->QueryInterface(riid, object);
    }
    ULONG AddRef() override { return owner->AddRef(); }
    ULONG Release() override { return owner->Release(); }
    HRESULT Clone(IClone** clone) override {
      *clone = nullptr;
      if (owner->copying_ == Copying::kCloneFails) return E_OUTOFMEMORY;
      ComPtr<ValueObject> copy;
      const HRESULT hr = com::MakeObject(&copy, Copying::kClones);
      if (SUCCEEDED(hr)) *clone = &copy.Detach()->clone_;
      return hr;
    }
    HRESULT IsEqual(IClone*, VARIANT_BOOL* equal) override {
      *equal = VARIANT_FALSE;
      return S_OK;
    }
    ValueObject* owner;
  };

  Copying copying_;
  Cloner clone_{this};
};

// An object value is cloned where it answers IClone, whether it is held as
// VT_UNKNOWN or VT_DISPATCH; the copy holds the one reference to its clone.
// One that answers no IClone, or a null one, is shared; a failed clone is the
// answer.
TEST(CloneValue, AnObjectIsClonedWhereItCanBeAndSharedWhereItCannot) {
  struct Case {
    const char* what;
    VARTYPE type;
    Copying copying;
    HRESULT expected;
    bool cloned;
  };
  const Case kCases[] = {
      {"an unknown that clones", VT_UNKNOWN, Copying::kClones, S_OK, true},
      {"a dispatch that clones", VT_DISPATCH, Copying::kClones, S_OK, true},
      {"an object that answers no clone", VT_UNKNOWN, Copying::kAnswersNoClone, S_OK, false},
      {"an object that answers a null clone", VT_DISPATCH, Copying::kAnswersANullClone, S_OK,
       false},
      {"a clone that fails", VT_UNKNOWN, Copying::kCloneFails, E_OUTOFMEMORY, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ValueObject::live, 0);
    {
      ComPtr<ValueObject> original;
      ASSERT_EQ(com::MakeObject(&original, c.copying), S_OK);
      Variant value;
      value.GetAddress()->vt = c.type;
      value.GetAddress()->pdispVal = static_cast<IDispatch*>(original.Get());
      original->AddRef();
      Variant copy;
      ASSERT_EQ(CloneValue(value.Get(), &copy), c.expected);
      if (FAILED(c.expected)) continue;
      ASSERT_TRUE(copy.Type() == VT_UNKNOWN || copy.Type() == c.type);
      ASSERT_TRUE(copy.Get().punkVal);
      EXPECT_EQ(!IsSameObject(copy.Get().punkVal, value.Get().punkVal), c.cloned);
      EXPECT_EQ(ValueObject::live, c.cloned ? 2 : 1);
      copy.Clear();
      EXPECT_EQ(ValueObject::live, 1) << "the copy let go of what it held";
    }
    EXPECT_EQ(ValueObject::live, 0);
  }
}

}  // namespace
