// The template's two layer templates: the one its row or a caller gives, and
// the one resolved for the database the template is stored in, whose sublayers
// draw the data of that database.
//
// A layer template names the data of its sublayers by workspace path, so one
// made elsewhere (another machine, a copied database) points at files that are
// not here. The relink points each sublayer's names at the template's own
// database, or at a file of the same name beside it, and connects the sublayer
// again. Paths compare without regard to case, as the host's file systems do,
// and split at "\" and "/" alike (FileSystemPath).
#include "classes/schematic_diagram_class.h"
#include "com/system.h"
#include "com/text.h"
#include "dataset/schematic_dataset.h"
#include "framework/file_system_path.h"
#include "helpers/schema.h"
#include "host/geodatabase/ids.h"

namespace orvo {
namespace {

// A dataset name's workspace name with its path and type.
struct WorkspaceOfName {
  ComPtr<IDatasetName> dataset;
  ComPtr<IWorkspaceName> workspace;
  BString path;
  LONG type = -1;
};

bool ReadWorkspaceOfName(IName* name, WorkspaceOfName* read) {
  return SUCCEEDED(QueryInterfaceAs(name, &read->dataset)) && read->dataset &&
         SUCCEEDED(read->dataset->get_WorkspaceName(read->workspace.Put())) && read->workspace &&
         SUCCEEDED(read->workspace->get_PathName(read->path.Put())) &&
         SUCCEEDED(read->workspace->get_Type(&read->type));
}

bool FileExists(std::u16string_view path) {
  const BString text(path);
  return PathFileExistsW(text.Get()) != FALSE;
}

// Points the names of one sublayer at the database of path `path` in folder
// `folder` (ending in its separator) and connects it again when they changed:
// true when the sublayer was connected again.
bool RelinkSubLayer(ILayer* layer, std::u16string_view path, std::u16string_view folder) {
  ComPtr<ISchematicSubLayer> subLayer;
  VARIANT_BOOL hasNames = VARIANT_FALSE;
  if (FAILED(QueryInterfaceAs(layer, &subLayer)) || !subLayer ||
      FAILED(subLayer->get_HasDataNames(&hasNames)) || hasNames != VARIANT_TRUE) {
    return false;
  }
  ComPtr<ILayerDataNames> names;
  ComPtr<IName> source, data;
  if (FAILED(subLayer->get_DataNames(names.Put())) || !names ||
      FAILED(names->get_SourceName(source.Put())) || !source ||
      FAILED(names->get_DataName(data.Put())) || !data) {
    return false;
  }
  bool changed = false;
  BString dataPath;  // the data's path as it was read
  WorkspaceOfName drawn;
  if (ReadWorkspaceOfName(data.Get(), &drawn)) {
    dataPath = drawn.path;
    if (drawn.type == kWorkspaceLocalDatabase && !com::EqualsNoCase(drawn.path.View(), path)) {
      changed = SUCCEEDED(drawn.workspace->put_PathName(BString(path).Get()));
    }
  }
  WorkspaceOfName origin;
  if (ReadWorkspaceOfName(source.Get(), &origin) && origin.type == kWorkspaceLocalDatabase) {
    if (!com::EqualsNoCase(origin.path.View(), dataPath.View())) {
      // A source elsewhere that is not here may lie beside the template's database.
      if (!FileExists(origin.path.View())) {
        const std::u16string beside =
            std::u16string(folder) + std::u16string(FileSystemPath(origin.path.View()).GetFile().View());
        if (FileExists(beside) && SUCCEEDED(origin.workspace->put_PathName(BString(beside).Get()))) {
          changed = true;
        }
      }
    } else if (changed) {
      origin.workspace->put_PathName(BString(path).Get());
    }
  }
  if (!changed) return false;
  if (drawn.dataset) drawn.dataset->putref_WorkspaceName(drawn.workspace.Get());
  if (origin.dataset) origin.dataset->putref_WorkspaceName(origin.workspace.Get());
  names->putref_SourceName(source.Get());
  names->putref_DataName(data.Get());
  subLayer->putref_DataNames(names.Get());
  ComPtr<ILayerDataConnect> connect;
  VARIANT_BOOL connected = VARIANT_FALSE;
  return SUCCEEDED(QueryInterfaceAs(layer, &connect)) && connect &&
         SUCCEEDED(connect->Connect(data.Get(), &connected)) && connected == VARIANT_TRUE;
}

}  // namespace

HRESULT SchematicDiagramClass::CopyLayerTemplate(IUnknown* layer, ComPtr<ISchematicLayer>* copy) {
  ComPtr<ILayer> original;
  ComPtr<IUnknown> cloned;
  if (FAILED(QueryInterfaceAs(layer, &original)) || !original ||
      !CloneLayer(original.Get(), cloned.Put()) || !cloned ||
      FAILED(QueryInterfaceAs(cloned.Get(), copy)) || !*copy) {
    return E_FAIL;
  }
  // A template describes layers and keeps no data open.
  (*copy)->Initialize();
  return S_OK;
}

HRESULT SchematicDiagramClass::putref_LayerTemplate(IUnknown* layer) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  ComPtr<ISchematicLayer> copy;
  if (layer) {
    const HRESULT hr = CopyLayerTemplate(layer, &copy);
    if (FAILED(hr)) return hr;
  }
  layerTemplate_ = std::move(copy);
  // In design mode the new layer template waits for the schema save.
  if (!Dataset() || Dataset()->InDesignMode()) return S_OK;
  ComPtr<IStoredDiagramTable> table;
  get_StoredDiagramTable(table.Put());
  return table ? table->putref_LayerTemplate(layerTemplate_.Get()) : S_OK;
}

HRESULT SchematicDiagramClass::putref_ResolvedLayerTemplate(IUnknown* layer) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  ComPtr<ISchematicLayer> copy;
  const HRESULT hr = CopyLayerTemplate(layer, &copy);
  if (FAILED(hr)) return hr;
  resolvedLayerTemplate_ = std::move(copy);
  return S_OK;
}

HRESULT SchematicDiagramClass::get_ResolvedLayerTemplate(ISchematicLayer** layer) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!layer) return E_POINTER;
  if (resolvedLayerTemplate_) return resolvedLayerTemplate_.CopyTo(layer);
  const HRESULT hr = get_LayerTemplate(layer);
  // Kept once it was pointed here; else the next call tries again.
  if (SUCCEEDED(hr) && *layer && !RelinkLayerTemplate(*layer)) resolvedLayerTemplate_.Assign(*layer);
  return hr;
}

bool SchematicDiagramClass::RelinkLayerTemplate(ISchematicLayer* layerTemplate) {
  ComPtr<ICompositeLayer> composite;
  if (FAILED(QueryInterfaceAs(layerTemplate, &composite)) || !composite) return true;
  ComPtr<IWorkspace> workspace;
  LONG type = -1;
  BString path;
  if (FAILED(ClassDatasetPart::get_Workspace(workspace.Put())) || !workspace ||
      FAILED(workspace->get_Type(&type)) || type != kWorkspaceLocalDatabase ||
      FAILED(workspace->get_PathName(path.Put()))) {
    return true;
  }
  LONG count = 0;
  composite->get_Count(&count);
  bool unchanged = true;
  try {
    const String folder = FileSystemPath(path.View()).GetPath(FileSystemPath::kKeepSeparator);
    for (LONG i = 0; i < count; ++i) {
      ComPtr<ILayer> subLayer;
      if (FAILED(composite->get_Layer(i, subLayer.Put())) || !subLayer) continue;
      if (RelinkSubLayer(subLayer.Get(), path.View(), folder.View())) unchanged = false;
    }
  } catch (const std::bad_alloc&) {
    _fpreset();  // the sublayers walked so far keep what they got
  }
  return unchanged;
}

}  // namespace orvo
