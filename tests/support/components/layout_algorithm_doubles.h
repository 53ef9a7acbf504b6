// Doubles of layout algorithms with names, flags and parameters, creatable by
// class identifier and listed in the layout-algorithm categories while a
// LayoutAlgorithmDoubles scope lives:
//
//   class       name     listed among
//   beta        "beta"   template algorithms, all algorithms
//   Alpha       "Alpha"  template algorithms, all algorithms
//   gamma       "gamma"  template algorithms, all algorithms
//   Delta       "Delta"  all algorithms
//   Stray       "Stray"  none (creatable only)
//   Nameless    fails get_AlgorithmName; none
//   Broken      fails to create; template algorithms, all algorithms
//
// The identifiers sort in the order of the table, so a category lists beta,
// Alpha, gamma, Delta in that order (the standard algorithm of the components
// is listed in both categories as well).
#pragma once

#include <string>

#include "com/category.h"
#include "com/com_object.h"
#include "com/guid.h"
#include "components/template_component_interfaces.h"
#include "framework/bstring.h"
#include "framework/category_mgr.h"
#include "framework/create_instance.h"
#include "host/geodatabase/core_interfaces.h"
#include "support/components/scoped_class.h"

namespace components_test {

inline constexpr CLSID CLSID_BetaAlgorithm = "{3E5A9C21-7B4D-4F60-8A12-5C6D7E8F9A01}"_guid;
inline constexpr CLSID CLSID_AlphaAlgorithm = "{3E5A9C21-7B4D-4F60-8A12-5C6D7E8F9A02}"_guid;
inline constexpr CLSID CLSID_GammaAlgorithm = "{3E5A9C21-7B4D-4F60-8A12-5C6D7E8F9A03}"_guid;
inline constexpr CLSID CLSID_DeltaAlgorithm = "{3E5A9C21-7B4D-4F60-8A12-5C6D7E8F9A04}"_guid;
inline constexpr CLSID CLSID_StrayAlgorithm = "{3E5A9C21-7B4D-4F60-8A12-5C6D7E8F9A05}"_guid;
inline constexpr CLSID CLSID_NamelessAlgorithm = "{3E5A9C21-7B4D-4F60-8A12-5C6D7E8F9A06}"_guid;
inline constexpr CLSID CLSID_BrokenAlgorithm = "{3E5A9C21-7B4D-4F60-8A12-5C6D7E8F9A07}"_guid;

// An algorithm of class `Id` whose own name is `Name`; when not `Named`, its
// get_AlgorithmName fails.
template <const CLSID& Id, const char16_t* Name, bool Named = true>
class NamedAlgorithmDouble final
    : public com::Object<NamedAlgorithmDouble<Id, Name, Named>, ILayoutAlgorithm> {
 public:
  NamedAlgorithmDouble() : name_(Name) {}

  HRESULT get_AlgorithmName(BSTR* name) override {
    if (!Named) return E_FAIL;
    return name_.CopyTo(name);
  }
  HRESULT put_AlgorithmName(BSTR name) override {
    name_ = BString(name);
    return S_OK;
  }
  HRESULT get_Available(VARIANT_BOOL* available) override { return Copy(available_, available); }
  HRESULT put_Available(VARIANT_BOOL available) override {
    available_ = available;
    return S_OK;
  }
  HRESULT get_Overridable(VARIANT_BOOL* overridable) override {
    return Copy(overridable_, overridable);
  }
  HRESULT put_Overridable(VARIANT_BOOL overridable) override {
    overridable_ = overridable;
    return S_OK;
  }
  HRESULT get_PropertySet(IPropertySet** properties) override {
    return parameters_.CopyTo(properties);
  }
  HRESULT putref_PropertySet(IPropertySet* properties) override {
    parameters_.Assign(properties);
    return S_OK;
  }
  HRESULT get_ClassIDText(BSTR* text) override {
    return BString(com::GuidToString(Id)).CopyTo(text);
  }

 private:
  static HRESULT Copy(VARIANT_BOOL flag, VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    *out = flag;
    return S_OK;
  }

  BString name_;
  VARIANT_BOOL available_ = VARIANT_TRUE;
  VARIANT_BOOL overridable_ = VARIANT_TRUE;
  ComPtr<IPropertySet> parameters_;
};

inline constexpr char16_t kBetaName[] = u"beta";
inline constexpr char16_t kAlphaName[] = u"Alpha";
inline constexpr char16_t kGammaName[] = u"gamma";
inline constexpr char16_t kDeltaName[] = u"Delta";
inline constexpr char16_t kStrayName[] = u"Stray";

class LayoutAlgorithmDoubles {
 public:
  LayoutAlgorithmDoubles() {
    for (const CLSID* clsid : {&CLSID_BetaAlgorithm, &CLSID_AlphaAlgorithm, &CLSID_GammaAlgorithm,
                               &CLSID_BrokenAlgorithm}) {
      CategoryMgr::Register(CATID_TemplateLayoutAlgorithms, u"Schematic template layout algorithms",
                            clsid);
    }
    for (const CLSID* clsid : {&CLSID_BetaAlgorithm, &CLSID_AlphaAlgorithm, &CLSID_GammaAlgorithm,
                               &CLSID_DeltaAlgorithm, &CLSID_BrokenAlgorithm}) {
      CategoryMgr::Register(CATID_LayoutAlgorithms, u"Schematic layout algorithms", clsid);
    }
  }
  ~LayoutAlgorithmDoubles() {
    ComPtr<ICatRegister> categories;
    if (FAILED(QvCreateInstance(CLSID_StdComponentCategoriesMgr, &categories))) return;
    CATID both[] = {CATID_TemplateLayoutAlgorithms, CATID_LayoutAlgorithms};
    for (const CLSID& clsid : {CLSID_BetaAlgorithm, CLSID_AlphaAlgorithm, CLSID_GammaAlgorithm,
                               CLSID_DeltaAlgorithm, CLSID_BrokenAlgorithm}) {
      categories->UnRegisterClassImplCategories(clsid, 2, both);
    }
  }
  LayoutAlgorithmDoubles(const LayoutAlgorithmDoubles&) = delete;
  LayoutAlgorithmDoubles& operator=(const LayoutAlgorithmDoubles&) = delete;

 private:
  orvo::testing::ScopedClass<NamedAlgorithmDouble<CLSID_BetaAlgorithm, kBetaName>> beta_{
      CLSID_BetaAlgorithm};
  orvo::testing::ScopedClass<NamedAlgorithmDouble<CLSID_AlphaAlgorithm, kAlphaName>> alpha_{
      CLSID_AlphaAlgorithm};
  orvo::testing::ScopedClass<NamedAlgorithmDouble<CLSID_GammaAlgorithm, kGammaName>> gamma_{
      CLSID_GammaAlgorithm};
  orvo::testing::ScopedClass<NamedAlgorithmDouble<CLSID_DeltaAlgorithm, kDeltaName>> delta_{
      CLSID_DeltaAlgorithm};
  orvo::testing::ScopedClass<NamedAlgorithmDouble<CLSID_StrayAlgorithm, kStrayName>> stray_{
      CLSID_StrayAlgorithm};
  orvo::testing::ScopedClass<NamedAlgorithmDouble<CLSID_NamelessAlgorithm, kStrayName, false>> nameless_{
      CLSID_NamelessAlgorithm};
  orvo::testing::ScopedFailingClass broken_{CLSID_BrokenAlgorithm, E_OUTOFMEMORY};
};

inline constexpr CLSID CLSID_LowerAlphaAlgorithm = "{3E5A9C21-7B4D-4F60-8A12-5C6D7E8F9A08}"_guid;
inline constexpr CLSID CLSID_UpperAlphaAlgorithm = "{3E5A9C21-7B4D-4F60-8A12-5C6D7E8F9A09}"_guid;
inline constexpr char16_t kLowerAlphaName[] = u"alpha";
inline constexpr char16_t kUpperAlphaName[] = u"ALPHA";

// Beside LayoutAlgorithmDoubles: two more algorithms, "alpha" and "ALPHA",
// listed in that order after the others in both categories, whose names equal
// Alpha's without regard to case.
class SameNameAlgorithmDoubles {
 public:
  SameNameAlgorithmDoubles() {
    for (const CLSID* clsid : {&CLSID_LowerAlphaAlgorithm, &CLSID_UpperAlphaAlgorithm}) {
      CategoryMgr::Register(CATID_TemplateLayoutAlgorithms, u"Schematic template layout algorithms",
                            clsid);
      CategoryMgr::Register(CATID_LayoutAlgorithms, u"Schematic layout algorithms", clsid);
    }
  }
  ~SameNameAlgorithmDoubles() {
    ComPtr<ICatRegister> categories;
    if (FAILED(QvCreateInstance(CLSID_StdComponentCategoriesMgr, &categories))) return;
    CATID both[] = {CATID_TemplateLayoutAlgorithms, CATID_LayoutAlgorithms};
    for (const CLSID& clsid : {CLSID_LowerAlphaAlgorithm, CLSID_UpperAlphaAlgorithm})
      categories->UnRegisterClassImplCategories(clsid, 2, both);
  }
  SameNameAlgorithmDoubles(const SameNameAlgorithmDoubles&) = delete;
  SameNameAlgorithmDoubles& operator=(const SameNameAlgorithmDoubles&) = delete;

 private:
  orvo::testing::ScopedClass<NamedAlgorithmDouble<CLSID_LowerAlphaAlgorithm, kLowerAlphaName>>
      lower_{CLSID_LowerAlphaAlgorithm};
  orvo::testing::ScopedClass<NamedAlgorithmDouble<CLSID_UpperAlphaAlgorithm, kUpperAlphaName>>
      upper_{CLSID_UpperAlphaAlgorithm};
};

}  // namespace components_test
