// Doubles of the components a template creates from its row: diagram builders
// and layout algorithms, creatable by class identifier while the scope lives,
// some listed in the category of their kind and some not. Each records what it
// is told into the scope's journal ("attach", "detach", "builder settings",
// "algorithm settings") and answers what the scope sets.
//
//   TemplateComponentDoubles components;
//   components.attachAnswer = E_ACCESSDENIED;
#pragma once

#include <string>
#include <vector>

#include "com/category.h"
#include "com/com_object.h"
#include "components/template_component_interfaces.h"
#include "framework/create_instance.h"
#include "host/geodatabase/core_interfaces.h"
#include "interfaces/object_classes.h"

namespace components_test {

// A builder listed among the diagram builders, one that is not, and one that
// is listed but does not answer ISchematicBuilder.
inline constexpr CLSID CLSID_BuilderDouble = "{5D2A7C61-0B8E-4F3A-9C11-6E2B4A7D9F01}"_guid;
inline constexpr CLSID CLSID_UnlistedBuilderDouble = "{5D2A7C61-0B8E-4F3A-9C11-6E2B4A7D9F02}"_guid;
inline constexpr CLSID CLSID_PlainBuilderDouble = "{5D2A7C61-0B8E-4F3A-9C11-6E2B4A7D9F03}"_guid;
// An algorithm listed among all layout algorithms, and one listed among the
// template algorithms alone.
inline constexpr CLSID CLSID_AlgorithmDouble = "{5D2A7C61-0B8E-4F3A-9C11-6E2B4A7D9F04}"_guid;
inline constexpr CLSID CLSID_TemplateOnlyAlgorithmDouble =
    "{5D2A7C61-0B8E-4F3A-9C11-6E2B4A7D9F05}"_guid;

struct ComponentJournal {
  std::vector<std::string> calls;
  HRESULT attachAnswer = S_OK;
  HRESULT builderSettingsAnswer = S_OK;
  HRESULT algorithmSettingsAnswer = S_OK;
  int made = 0;

  static ComponentJournal& Current() {
    static ComponentJournal journal;
    return journal;
  }
};

// The builder's own side; `settings` is the last property set given.
class BuilderSide : public IDiagramBuilder {
 public:
  ComPtr<IPropertySet> settings;
  HRESULT AttachToTemplate(ISchematicDiagramClass* diagramClass) override {
    ComponentJournal::Current().calls.push_back(diagramClass ? "attach" : "attach nothing");
    return ComponentJournal::Current().attachAnswer;
  }
  HRESULT Detach() override {
    ComponentJournal::Current().calls.push_back("detach");
    return S_OK;
  }
  HRESULT putref_PropertySet(IPropertySet* properties) override {
    settings.Assign(properties);
    ComponentJournal::Current().calls.push_back(properties ? "builder settings" : "no settings");
    return ComponentJournal::Current().builderSettingsAnswer;
  }
};

class BuilderDouble final : public com::Object<BuilderDouble, BuilderSide, ISchematicBuilder> {
 public:
  BuilderDouble() { ++ComponentJournal::Current().made; }
  HRESULT GenerateDiagram(BSTR, IUnknown*, IUnknown*, IUnknown*, IUnknown*, IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT UpdateDiagram(IUnknown*, IUnknown*, IUnknown*, IUnknown*) override { return E_NOTIMPL; }
};

class PlainBuilderDouble final : public com::Object<PlainBuilderDouble, BuilderSide> {
 public:
  PlainBuilderDouble() { ++ComponentJournal::Current().made; }
};

class AlgorithmDouble final : public com::Object<AlgorithmDouble, ILayoutAlgorithm> {
 public:
  AlgorithmDouble() { ++ComponentJournal::Current().made; }
  ComPtr<IPropertySet> settings;
  HRESULT get_AlgorithmName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_AlgorithmName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Available(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_Available(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_Overridable(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_Overridable(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_PropertySet(IPropertySet** properties) override {
    return settings.CopyTo(properties);
  }
  HRESULT putref_PropertySet(IPropertySet* properties) override {
    settings.Assign(properties);
    ComponentJournal::Current().calls.push_back(properties ? "algorithm settings"
                                                           : "no algorithm settings");
    return ComponentJournal::Current().algorithmSettingsAnswer;
  }
  // The identifier it is listed under, which a schema save writes.
  HRESULT get_ClassIDText(BSTR* text) override {
    if (!text) return E_POINTER;
    *text = SysAllocString(u"{5D2A7C61-0B8E-4F3A-9C11-6E2B4A7D9F04}");
    return *text ? S_OK : E_OUTOFMEMORY;
  }
};

class TemplateComponentDoubles {
 public:
  TemplateComponentDoubles() {
    ComponentJournal::Current() = ComponentJournal();
    List(CLSID_BuilderDouble, CATID_SchematicDiagramBuilders, true);
    List(CLSID_PlainBuilderDouble, CATID_SchematicDiagramBuilders, true);
    List(CLSID_AlgorithmDouble, CATID_LayoutAlgorithms, true);
    List(CLSID_TemplateOnlyAlgorithmDouble, CATID_TemplateLayoutAlgorithms, true);
  }
  ~TemplateComponentDoubles() {
    List(CLSID_BuilderDouble, CATID_SchematicDiagramBuilders, false);
    List(CLSID_PlainBuilderDouble, CATID_SchematicDiagramBuilders, false);
    List(CLSID_AlgorithmDouble, CATID_LayoutAlgorithms, false);
    List(CLSID_TemplateOnlyAlgorithmDouble, CATID_TemplateLayoutAlgorithms, false);
    ComponentJournal::Current() = ComponentJournal();
  }
  TemplateComponentDoubles(const TemplateComponentDoubles&) = delete;
  TemplateComponentDoubles& operator=(const TemplateComponentDoubles&) = delete;

  ComponentJournal& Journal() { return ComponentJournal::Current(); }

 private:
  static void List(const CLSID& clsid, const CATID& category, bool listed) {
    ComPtr<ICatRegister> categories;
    if (FAILED(QvCreateInstance(CLSID_StdComponentCategoriesMgr, &categories))) return;
    CATID ids[] = {category};
    if (listed) {
      categories->RegisterClassImplCategories(clsid, 1, ids);
    } else {
      categories->UnRegisterClassImplCategories(clsid, 1, ids);
    }
  }

  com::ClassRegistration<BuilderDouble> builder_{CLSID_BuilderDouble};
  com::ClassRegistration<BuilderDouble> unlistedBuilder_{CLSID_UnlistedBuilderDouble};
  com::ClassRegistration<PlainBuilderDouble> plainBuilder_{CLSID_PlainBuilderDouble};
  com::ClassRegistration<AlgorithmDouble> algorithm_{CLSID_AlgorithmDouble};
  com::ClassRegistration<AlgorithmDouble> templateOnlyAlgorithm_{CLSID_TemplateOnlyAlgorithmDouble};
};

}  // namespace components_test
