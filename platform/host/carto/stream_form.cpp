/*
 * Reads and writes the parts that stored map objects are made of: texts, flags, nested objects and
 * dataset names. The parts carry no tags, so a reader must ask for them in the order they were
 * written. Damage found here is reported through Corrupt, while stream failures are passed on as
 * they come. Dataset names are stored as their plain values and rebuilt as new name objects when
 * read.
 */
#include "host/carto/stream_form.h"

#include "com/bstr.h"
#include "framework/bstring.h"
#include "framework/stream_io.h"
#include "framework/string.h"
#include "host/carto/report.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/names.h"
#include "host/geodatabase/workspace_interfaces.h"

namespace host::carto {

namespace {

// What is stored of a dataset name; path and workspaceType count only when hasWorkspace is true.
struct DatasetNameParts {
  BString name;
  LONG type = 0;
  bool hasWorkspace = false;
  BString path;
  LONG workspaceType = 0;
};

HRESULT PartsOf(IName* name, DatasetNameParts* parts) {
  ComPtr<IDatasetName> dataset;
  if (FAILED(QueryInterfaceAs(name, &dataset))) {
    return ReportError(E_INVALIDARG, u"Only dataset names can be stored with a layer");
  }
  HRESULT hr = dataset->get_Name(parts->name.Put());
  if (SUCCEEDED(hr)) hr = dataset->get_Type(&parts->type);
  ComPtr<IWorkspaceName> workspace;
  if (SUCCEEDED(hr)) hr = dataset->get_WorkspaceName(workspace.Put());
  // A dataset name may have no workspace. That is no failure, so the outcome is kept as a flag,
  // which is also written to tell the reader whether a path and type follow.
  parts->hasWorkspace = SUCCEEDED(hr) && workspace;
  if (parts->hasWorkspace) hr = workspace->get_PathName(parts->path.Put());
  if (SUCCEEDED(hr) && parts->hasWorkspace) hr = workspace->get_Type(&parts->workspaceType);
  return hr;
}

HRESULT WriteInteger(IStream* stream, LONG value) {
  // The fixed 32-bit type sets the stored size, whatever the width of LONG on the platform.
  return QvStreamWriteValue(stream, static_cast<int32_t>(value));
}

HRESULT ReadInteger(IStream* stream, LONG* value) {
  int32_t read = 0;
  const HRESULT hr = QvStreamReadValue(stream, &read);
  *value = read;
  return hr;
}

}  // namespace

HRESULT Corrupt(std::u16string_view what) {
  // Returns the error code as well as reporting it, so a reader can end with a single return.
  return ReportError(GDB_E_CORRUPT, std::u16string(u"The stored form is damaged: ").append(what));
}

HRESULT WriteText(IStream* stream, std::u16string_view text) {
  return String(text).WriteToStream(stream);
}

HRESULT ReadText(IStream* stream, std::u16string* text) {
  String read;
  const HRESULT hr = read.ReadFromStream(stream);
  if (SUCCEEDED(hr)) *text = read.Str();
  return hr;
}

HRESULT WriteFlag(IStream* stream, bool flag) {
  return QvStreamWriteValue(stream, static_cast<uint8_t>(flag ? 1 : 0));
}

HRESULT ReadFlag(IStream* stream, bool* flag) {
  uint8_t read = 0;
  const HRESULT hr = QvStreamReadValue(stream, &read);
  if (FAILED(hr)) return hr;
  // Only 0 and 1 are ever written, so a byte such as 7 shows that the reader is out of step or the
  // data is damaged. The target keeps its value in that case.
  if (read > 1) return Corrupt(u"a flag that is neither 0 nor 1");
  *flag = read == 1;
  return S_OK;
}

HRESULT WriteNested(IStream* stream, IUnknown* object) {
  return geodatabase::WriteObject(stream, object);
}

HRESULT ReadNestedObject(IStream* stream, REFIID riid, void** object, std::u16string_view what) {
  *object = nullptr;
  ComPtr<IUnknown> read;
  const HRESULT hr = geodatabase::ReadObject(stream, read.Put());
  // A null object in the stream is a valid result: the call succeeds and the caller's pointer
  // stays null.
  if (FAILED(hr) || !read) return hr;
  if (FAILED(read->QueryInterface(riid, object))) {
    return Corrupt(std::u16string(u"an object of another kind where a ").append(what) +
                   u" belongs");
  }
  return S_OK;
}

HRESULT WriteDatasetName(IStream* stream, IName* name) {
  if (!name) return WriteFlag(stream, false);
  DatasetNameParts parts;
  // All parts are gathered before the first byte goes out, so a name that can't be stored fails
  // without leaving half a record in the stream.
  HRESULT hr = PartsOf(name, &parts);
  if (SUCCEEDED(hr)) hr = WriteFlag(stream, true);
  if (SUCCEEDED(hr)) hr = WriteText(stream, parts.name.View());
  if (SUCCEEDED(hr)) hr = WriteInteger(stream, parts.type);
  if (SUCCEEDED(hr)) hr = WriteFlag(stream, parts.hasWorkspace);
  if (SUCCEEDED(hr) && parts.hasWorkspace) hr = WriteText(stream, parts.path.View());
  if (SUCCEEDED(hr) && parts.hasWorkspace) hr = WriteInteger(stream, parts.workspaceType);
  return hr;
}

HRESULT ReadDatasetName(IStream* stream, ComPtr<IName>* name) {
  name->Reset();
  bool present = false;
  HRESULT hr = ReadFlag(stream, &present);
  // A first flag of 0 stands for a null name and ends the record, so the call succeeds with the
  // name empty.
  if (FAILED(hr) || !present) return hr;
  std::u16string datasetName, path;
  LONG type = 0, workspaceType = 0;
  bool hasWorkspace = false;
  hr = ReadText(stream, &datasetName);
  if (SUCCEEDED(hr)) hr = ReadInteger(stream, &type);
  if (SUCCEEDED(hr)) hr = ReadFlag(stream, &hasWorkspace);
  // The path and type are in the stream only when the flag before them was 1; reading them
  // otherwise would eat into the next part.
  if (SUCCEEDED(hr) && hasWorkspace) hr = ReadText(stream, &path);
  if (SUCCEEDED(hr) && hasWorkspace) hr = ReadInteger(stream, &workspaceType);
  if (FAILED(hr)) return hr;
  ComPtr<IWorkspaceName> workspace;
  if (hasWorkspace) {
    // Objects are made only after the whole record has been read. A failure here skips the steps
    // below, and the caller's name stays null.
    hr = geodatabase::WorkspaceName::Create(path, nullptr, &workspace);
    if (SUCCEEDED(hr)) hr = workspace->put_Type(workspaceType);
  }
  ComPtr<IDatasetName> made;
  if (SUCCEEDED(hr))
    hr = geodatabase::DatasetName::Create(datasetName, type, workspace.Get(), &made);
  if (SUCCEEDED(hr)) hr = made.As(name);
  return hr;
}

}  // namespace host::carto
