// The cleaning of the diagram's stored rows at a save: a row whose element is
// still in the diagram is rewritten by the element; the row of an element
// gone is marked no longer displayed (and, on request, no longer initial) and
// loses its association rows. No stored element row is ever deleted.
#include "com/format.h"
#include "dataset/dataset_helpers.h"
#include "dataset/stored_row_search.h"
#include "features/mirelo_feature_class.h"
#include "framework/variant.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/object_classes.h"
#include "interfaces/table_layouts.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

// The truth value of a stored flag column: a number other than 0.
bool IsSet(IRow* row, LONG index) {
  Variant value;
  Variant number;
  return SUCCEEDED(row->get_Value(index, value.Put())) &&
         SUCCEEDED(number.ChangeType(VT_I4, &value.Get())) && number.Get().lVal != 0;
}

HRESULT Qualified(ISQLSyntax* syntax, const BString& table, const OLECHAR* column,
                  BString* qualified) {
  return syntax->QualifyColumnName(table.Get(), BString(column).Get(), qualified->Put());
}

}  // namespace

// What every row of one cleaning needs.
struct MireloFeatureClass::CleaningPass {
  IUnknown* context = nullptr;
  bool modifiedOnly = false;
  VARIANT_BOOL valuesOnly = VARIANT_FALSE;  // handed to the elements as it came
  bool clearInitial = false;
  bool updateFlag = false;
  ComPtr<IMireloNet> net;
  ComPtr<IMireloDiagramImpl> diagram;
  ComPtr<IUnknown> elementClass;  // the identity the rows' elements are compared with
  ComPtr<IWorkspace> workspace;
  BString associationTable;  // as the workspace's SQL names it
};

HRESULT MireloFeatureClass::CleanStoredRows(IUnknown* context, VARIANT_BOOL modifiedOnly,
                                            VARIANT_BOOL valuesOnly, VARIANT_BOOL clearInitial) {
  CleaningPass pass;
  pass.context = context;
  pass.modifiedOnly = modifiedOnly == VARIANT_TRUE;
  pass.valuesOnly = valuesOnly;
  pass.clearInitial = clearInitial == VARIANT_TRUE;
  ComPtr<ISchematicElementClassImpl> classImpl = elementClass_.As<ISchematicElementClassImpl>();
  QueryInterfaceAs(diagram_, &pass.net);
  QueryInterfaceAs(diagram_, &pass.diagram);
  if (!pass.net || !pass.diagram || !classImpl) return E_UNEXPECTED;
  USHORT updateFlag = 0;
  pass.diagram->get_UpdateFlag(&updateFlag);
  pass.updateFlag = updateFlag != 0;
  pass.elementClass = elementClass_.As<IUnknown>();

  ComPtr<IStoredElementClass> storedClass;
  classImpl->get_StoredElementClass(storedClass.Put());
  if (!storedClass) return E_UNEXPECTED;
  ComPtr<ITable> table;
  ComPtr<IDataset> dataset;
  if (SUCCEEDED(StoredTableOf(storedClass.Get(), false, &table))) dataset = table.As<IDataset>();
  if (dataset) dataset->get_Workspace(pass.workspace.Put());
  ComPtr<ISQLSyntax> syntax = pass.workspace.As<ISQLSyntax>();
  if (!syntax || !pass.workspace.As<IFeatureWorkspace>()) return E_FAIL;

  LONG templateId = 0;
  LONG diagramId = 0;
  // A diagram never stored has no rows.
  if (StoredDiagramIds(&templateId, &diagramId) != S_OK) return S_OK;

  BString elementTable;
  BString associationTable;
  classImpl->get_ElementTableName(elementTable.Put());
  classImpl->get_AssociationTableName(associationTable.Put());
  BString templateColumn;
  BString diagramColumn;
  HRESULT hr = Qualified(syntax.Get(), elementTable, u"DIAGRAMCLASSID", &templateColumn);
  if (SUCCEEDED(hr)) hr = Qualified(syntax.Get(), elementTable, u"DIAGRAMOBJECTID", &diagramColumn);
  // The association table's name goes into the statement as a quoted name.
  if (SUCCEEDED(hr)) {
    hr = syntax->QualifyTableName(BString(u"").Get(), BString(u"").Get(), associationTable.Get(),
                                  pass.associationTable.Put());
  }
  if (FAILED(hr)) return hr;
  ComPtr<IQueryFilter> filter;
  hr = Guarded([&] {
    return NewQueryFilter(u"*",
                          com::FormatW(u"%s = %d AND %s = %d", templateColumn.Get(), templateId,
                                       diagramColumn.Get(), diagramId),
                          &filter);
  });
  if (FAILED(hr)) return E_FAIL;
  // The element class's own update cursor gives its rows as stored elements,
  // which tell the identity their elements' association rows are written by.
  ComPtr<ITableWriteImpl> writer = storedClass.As<ITableWriteImpl>();
  if (!writer) return E_UNEXPECTED;
  ComPtr<ICursor> updates;
  if (FAILED(writer->UpdateRowsEx(filter.Get(), VARIANT_TRUE, updates.Put())) || !updates) {
    return E_FAIL;
  }

  HRESULT kept = S_OK;
  ComPtr<IRow> row;
  while (updates->NextRow(row.Put()) == S_OK && row) {
    bool stop = false;
    hr = CleanStoredRow(pass, row.Get(), updates.Get(), &stop);
    // A failing delete of association rows ends the walk; what was updated stays.
    if (stop) return hr;
    if (FAILED(hr)) kept = hr;
  }
  return kept;
}

HRESULT MireloFeatureClass::CleanStoredRow(const CleaningPass& pass, IRow* row, ICursor* updates,
                                           bool* stop) {
  Variant name;
  row->get_Value(element_row::kSchematicTid, name.Put());
  const bool displayed = IsSet(row, element_row::kIsDisplayed);
  ComPtr<IMireloElement> element;
  if (name.Type() == VT_BSTR) {
    pass.net->GetElementByName(elementType_, name.Get().bstrVal, element.Put());
  }
  // An element of the name in another element class keeps no row of this one.
  ComPtr<ISchematicElementClass> itsClass;
  if (element) element->get_ElementClass(itsClass.Put());
  if (element && !IsSameObject(itsClass.Get(), pass.elementClass.Get())) element.Reset();

  if (element) {
    VARIANT_BOOL modified = VARIANT_TRUE;
    if (pass.modifiedOnly && SUCCEEDED(element->get_Modified(&modified)) &&
        modified == VARIANT_FALSE) {
      return S_OK;
    }
    ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>();
    ComPtr<IFeature> feature = ComPtr<IRow>(row).As<IFeature>();
    HRESULT kept = impl && feature ? impl->StoreToRow(pass.context, feature.Get(), pass.valuesOnly)
                                   : E_FAIL;
    if (pass.updateFlag && IsSet(row, element_row::kIsDisplayed) != displayed) {
      pass.diagram->put_UpdateValue(1);
    }
    const HRESULT updated = updates->UpdateRow(row);
    return FAILED(updated) ? updated : kept;
  }

  if (pass.valuesOnly == VARIANT_TRUE) return S_OK;
  if (pass.clearInitial) row->put_Value(element_row::kIsInitial, Variant(LONG{0}).Get());
  if (displayed) {
    row->put_Value(element_row::kIsDisplayed, Variant(LONG{0}).Get());
    if (pass.updateFlag) pass.diagram->put_UpdateValue(1);
    LONG oid = -1;
    row->get_OID(&oid);
    HRESULT hr = Guarded([&] {
      const BString statement(com::FormatW(u"DELETE FROM %s WHERE %s = %d",
                                           pass.associationTable.Get(), u"SCHEMATICID", oid));
      return pass.workspace->ExecuteSQL(statement.Get());
    });
    if (FAILED(hr)) {
      *stop = true;
      return hr;
    }
  }
  // A row neither displayed nor losing its initial mark stays as it is.
  if (!pass.clearInitial && !displayed) return S_OK;
  return updates->UpdateRow(row);
}

}  // namespace orvo
