// The elements of a diagram, made only by their element class: one by name on
// request, or one per row of the class query while a diagram loads. Both roads
// check that the name is free in the diagram's table of the class's element
// type before the element is made, and the new element registers itself in
// that table.
#include <iterator>
#include <utility>

#include "classes/element_factory.h"
#include "classes/query_rows.h"
#include "classes/query_text.h"
#include "classes/schematic_element_class.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/schematic_dataset.h"
#include "elements/net_lookup.h"
#include "framework/create_instance.h"
#include "framework/string_array.h"
#include "framework/variant.h"
#include "helpers/conversions.h"
#include "host/geometry/interfaces.h"
#include "interfaces/error_codes.h"

namespace orvo {
namespace {

// Holds a new element's construction reference.
class MadeElement {
 public:
  MadeElement() = default;
  ~MadeElement() {
    if (made_) made_->AsElement()->Release();
  }
  MadeElement(const MadeElement&) = delete;
  MadeElement& operator=(const MadeElement&) = delete;

  MireloElementObject** Put() { return &made_; }
  MireloElementObject* operator->() const { return made_; }
  // Hands the construction reference over.
  IMireloElement* Detach() { return std::exchange(made_, nullptr)->AsElement(); }

 private:
  MireloElementObject* made_ = nullptr;
};

ComPtr<ISchematicDatasetContext> ContextOf(SchematicDataset* dataset) {
  ComPtr<ISchematicDatasetContext> context;
  if (dataset) QueryInterfaceAs(dataset->AsParent(), &context);
  return context;
}

// The template whose attributes answer the parameters of a query run for
// `context`: a diagram's, or the one a stored diagram reports.
ComPtr<ISchematicAttributeContainer> TemplateAttributesFor(IUnknown* context) {
  ComPtr<ISchematicDiagramClass> diagramClass;
  ComPtr<IMireloDiagram> diagram;
  if (SUCCEEDED(QueryInterfaceAs(context, &diagram)) && diagram) {
    diagram->get_SchematicDiagramClass(diagramClass.Put());
  }
  ComPtr<IStoredDiagram> storedDiagram;
  if (SUCCEEDED(QueryInterfaceAs(context, &storedDiagram)) && storedDiagram) {
    diagramClass.Reset();
    storedDiagram->get_SchematicDiagramClass(diagramClass.Put());
  }
  ComPtr<ISchematicAttributeContainer> attributes;
  QueryInterfaceAs(diagramClass.Get(), &attributes);
  return attributes;
}

// Tells the diagram's name tables what a walk of the class query's rows is
// about to look up: how many elements of the class are coming and, a few rows
// ahead of each, the row's own name and, for links, the names of the end
// nodes their field attributes read. A large table's index lies all over the
// heap, and each lookup would otherwise wait for its memory. Only a hint: a
// name that is not looked up after all costs a hash. Does nothing for a
// cursor or a diagram that cannot tell or be told.
class NameLookahead {
 public:
  NameLookahead(IQueryResult* cursor, IMireloDiagram* diagram, LONG elementType,
                IEnumSchematicAttribute* attributes) {
    if (FAILED(QueryInterfaceAs(cursor, &rows_)) || !rows_ ||
        FAILED(QueryInterfaceAs(diagram, &tables_)) || !tables_) {
      tables_.Reset();
      return;
    }
    ULONG count = 0;
    if (SUCCEEDED(rows_->get_RowCount(&count)) && count) tables_->ExpectElements(elementType, count);
    Watch(elementType, nullptr);
    if (elementType == kLinkType) WatchEndNodeFields(attributes);
  }

  // The cursor stands on a row about to make its element.
  void Step() {
    for (size_t i = 0; i < watched_; ++i) {
      const OLECHAR* text = nullptr;
      ULONG length = 0;
      if (rows_->PeekText(kRowsAhead, columns_[i].column, &text, &length) == S_OK) {
        tables_->PrefetchName(columns_[i].elementType, text, length);
      }
    }
  }

 private:
  static constexpr LONG kNodeType = 1;
  static constexpr LONG kLinkType = 2;
  // A row's element takes some microseconds to make: two rows ahead is time
  // enough for the memory to come, and little enough for it to stay.
  static constexpr ULONG kRowsAhead = 2;

  struct Watched {
    LONG elementType;  // the table the text is looked up in
    ULONG column;
  };

  // Watches the column of `field` (null: the object name) for the table.
  void Watch(LONG elementType, BSTR field) {
    ULONG column = 0;
    if (watched_ < std::size(columns_) && rows_->FindColumn(field, &column) == S_OK) {
      columns_[watched_++] = {elementType, column};
    }
  }

  // A link's "OriginNode" and "ExtremityNode" that read one field of the row
  // name the nodes the link looks up.
  void WatchEndNodeFields(IEnumSchematicAttribute* attributes) {
    if (!attributes || FAILED(attributes->Reset())) return;
    ComPtr<ISchematicAttribute> attribute;
    while (attributes->Next(attribute.Put()) == S_OK && attribute) {
      BString name;
      attribute->get_Name(name.Put());
      if (!com::SameText(name.View(), u"OriginNode") &&
          !com::SameText(name.View(), u"ExtremityNode")) {
        continue;
      }
      ComPtr<ISchematicAttributeField> field = attribute.As<ISchematicAttributeField>();
      Variant names;
      if (!field || FAILED(field->get_FieldNames(names.Put()))) continue;
      StringArray texts;
      if (SUCCEEDED(VariantToStringArray(names.Get(), &texts)) && texts.GetCount() == 1) {
        Watch(kNodeType, BString(texts[0].View()).Get());
      }
    }
    attributes->Reset();
  }

  ComPtr<IQueryResultLookahead> rows_;
  ComPtr<IMireloNetLookahead> tables_;
  Watched columns_[3] = {};
  size_t watched_ = 0;
};

}  // namespace

bool SchematicElementClass::IsNameTaken(IMireloNet* net, IMireloNetLookup* lookup, BSTR name) {
  // Taken means an element holds it: a type without a table holds none.
  if (lookup) {
    IMireloElement* lent = nullptr;
    return lookup->LendElementByName(elementType_, name, &lent) == S_OK && lent;
  }
  ComPtr<IMireloElement> holder;
  return net->GetElementByName(elementType_, name, holder.Put()) == S_OK && holder;
}

HRESULT SchematicElementClass::NewElement(MireloElementObject** made) {
  *made = nullptr;
  if (elementType_ < 1 || elementType_ > 5) return E_FAIL;
  const ElementFactory& factory = CurrentElementFactory();
  if (!factory.newElement) return E_NOTIMPL;
  try {
    const HRESULT hr = factory.newElement(elementType_, made);
    if (FAILED(hr)) {
      *made = nullptr;
      return hr;
    }
    return *made ? S_OK : E_FAIL;
  } catch (...) {
    _fpreset();
    *made = nullptr;
    return E_FAIL;
  }
}

HRESULT SchematicElementClass::CreateMireloElement(BSTR name, IUnknown* diagram,
                                                   IMireloElement** element) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!element) return E_POINTER;
  *element = nullptr;
  ComPtr<IMireloNet> net;
  ComPtr<IMireloNetImpl> registry;
  if (!diagram || FAILED(QueryInterfaceAs(diagram, &net)) || !net ||
      FAILED(QueryInterfaceAs(diagram, &registry)) || !registry || !name) {
    return E_UNEXPECTED;
  }
  if (IsNameTaken(net.Get(), nullptr, name)) {
    return ReportError(SCH_E_ELEMENT_EXISTS, ISchematicElementClass::iid, name);
  }
  MadeElement made;
  HRESULT hr = NewElement(made.Put());
  if (FAILED(hr)) return hr;
  hr = made->Initialize(name, registry.Get(), this);
  if (FAILED(hr)) return hr;
  *element = made.Detach();
  return S_OK;
}

HRESULT SchematicElementClass::CreateMireloElementByType(LONG loadMode, BSTR name,
                                                         const ElementWalkNet& target,
                                                         IEnumSchematicAttribute* attributes) {
  if (!target.net || IsNameTaken(target.net, target.lookup, name)) {
    return Guarded([&] {
      const std::u16string argument =
          std::u16string(TextOf(name)) + u" (" + std::u16string(Name()) + u")";
      return ReportError(SCH_E_ELEMENT_EXISTS, ISchematicElementClass::iid, argument.c_str());
    });
  }
  MadeElement made;
  HRESULT hr = NewElement(made.Put());
  if (FAILED(hr)) return hr;
  // Its attributes read their values as this object (ISchematicObject).
  ISchematicObject* standing = made->AsStandingObject();
  ComPtr<ISchematicObject> asked;
  if (!standing && SUCCEEDED(QueryInterfaceAs(made->AsElement(), &asked))) standing = asked.Get();
  if (standing) MadeStandingObject(standing);
  hr = made->InitializeWithAttributes(name, target.registry, this, attributes);
  // Only a load that reads the shapes from the stored rows leaves them as they are.
  if (loadMode != 1) made->MarkShapeChanged();
  return hr;  // the element lives on in the diagram's table, unless it failed to register
}

HRESULT SchematicElementClass::SetTypeNameContext() {
  ComPtr<ISchematicDatasetContext> context = ContextOf(Dataset());
  if (!context) return S_OK;
  return Guarded([&] {
    BString name(kContextTypeName);
    context->SetProperty(name.Get(), Variant(Name()).Get());
    return S_OK;
  });
}

LONG SchematicElementClass::SelectionCode(LONG loadMode, IMireloDiagram* diagram) {
  ComPtr<IMireloDiagramImpl> impl;
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  if (FAILED(QueryInterfaceAs(diagram, &impl)) || !impl ||
      FAILED(impl->get_IsReadOnly(&readOnly)) || readOnly != VARIANT_TRUE) {
    return loadMode;
  }
  // The flag counts as set when the stored diagram cannot tell it.
  USHORT flag = static_cast<USHORT>(VARIANT_TRUE);
  ComPtr<IStoredDiagram> storedDiagram;
  ComPtr<IStoredDiagramImpl> stored;
  if (SUCCEEDED(diagram->get_SchematicDiagram(storedDiagram.Put())) && storedDiagram &&
      SUCCEEDED(QueryInterfaceAs(storedDiagram.Get(), &stored)) && stored) {
    stored->get_DiagramFlag(&flag);
  }
  return flag == static_cast<USHORT>(VARIANT_TRUE) ? 4 : 9;
}

HRESULT SchematicElementClass::CreateMireloElementsFromQuery(LONG loadMode,
                                                             IMireloDiagram* diagram) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  SetTypeNameContext();
  ComPtr<IQueryResult> cursor;
  HRESULT hr = RunQuery(diagram, cursor.Put());
  if (FAILED(hr) || !cursor) return hr;
  if (FAILED(cursor->CheckReady())) {
    return Guarded([&] {
      BString sql(OwnQuerySql());
      return ReportError(SCH_E_QUERY_FAILED, ISchematicElementClass::iid, sql.Get());
    });
  }
  ComPtr<IEnumSchematicAttribute> attributes;
  hr = get_EventAttributes(SelectionCode(loadMode, diagram), attributes.Put());
  if (FAILED(hr)) return hr;
  ComPtr<IMireloNet> net;
  QueryInterfaceAs(diagram, &net);
  ComPtr<IMireloNetImpl> registry;
  QueryInterfaceAs(diagram, &registry);
  ComPtr<IMireloNetLookup> lookup;
  QueryInterfaceAs(diagram, &lookup);
  const ElementWalkNet target{net.Get(), registry.Get(), lookup.Get()};
  NameLookahead lookahead(cursor.Get(), diagram, elementType_, attributes.Get());
  struct Standing {
    SchematicElementClass& owner;
    ~Standing() { owner.StandOnRow(nullptr, {}); }
  } standing{*this};
  // Every node is given a point and every link a polyline.
  const ClassObjectHold geometryClasses({CLSID_Point, CLSID_Polyline});
  const HRESULT walked = WalkQueryRows(cursor.Get(), [&](BSTR name) {
    // A row without an object name makes no element.
    if (SysStringLen(name) == 0) return S_OK;
    lookahead.Step();
    StandOnRow(cursor.Get(), TextOf(name));
    const HRESULT made = CreateMireloElementByType(loadMode, name, target, attributes.Get());
    StandOnRow(nullptr, {});
    return made;
  });
  // The attributes evaluated for the last element left it positioned, but the
  // walk went on past its row.
  ForgetPositionedObject();
  const HRESULT finished = cursor->Finish();
  return FAILED(finished) ? finished : walked;
}

// ---------------------------------------------------------------------------
// The class query

HRESULT SchematicElementClass::ExecuteQuery(ISchematicObject* subject, IUnknown** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!subject) return E_UNEXPECTED;
  ComPtr<ISchematicDataSource> dataSource;
  HRESULT hr = get_QueryDataSource(dataSource.Put());
  if (FAILED(hr)) return hr;
  // Nothing to run: no data source, or no SQL of the class's own.
  if (!dataSource || OwnQuerySql().empty()) return S_OK;
  ComPtr<ISchematicDataSourceImpl> runner = dataSource.As<ISchematicDataSourceImpl>();
  if (!runner) return E_FAIL;
  BString text;
  hr = BuildQueryText(subject, text.Put());
  if (FAILED(hr)) return hr;
  BString fieldIds;
  hr = get_QueryFieldIdsText(fieldIds.Put());
  if (FAILED(hr)) return hr;
  return runner->RunQuery(text.Get(), fieldIds.Get(), result);
}

HRESULT SchematicElementClass::BuildQueryText(ISchematicObject* context, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  const std::u16string_view sql = OwnQuerySql();
  // Too few parameters fail before the template is looked for.
  if (!ParametersCoverMarks(sql, OwnQueryParameters())) return E_FAIL;
  ComPtr<ISchematicAttributeContainer> attributes = TemplateAttributesFor(context);
  if (!attributes) return E_FAIL;
  ComPtr<ISchematicDatasetContext> variables = ContextOf(Dataset());
  QueryParameterSources sources;
  sources.attributes = attributes.Get();
  sources.subject = context;
  sources.context = variables.Get();
  return FillQueryParameters(sql, OwnQueryParameters(), sources, ISchematicElementClass::iid, text);
}

}  // namespace orvo
