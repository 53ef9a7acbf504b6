/*
 * Turns station and line records into rows of a SQLite workspace that is built beside its final
 * place and renamed into it at the end. Begin opens the file, both tables, the edit session and
 * one cursor and buffer per table; each Add refills its table's buffer and shape and inserts them;
 * Commit flushes, saves, closes and renames. The calls must come in that order, which editing_
 * guards. While workspace_ is held, the destructor drops the edits and the partial file.
 */
#include "network_writer.h"

#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geometry/interfaces.h"
#include "network_shape.h"
#include "storage/table_builder.h"

namespace host::transit {

namespace {

namespace fs = std::filesystem;

// A shape field of the geometry type, as the layout builder takes it.
HRESULT MakeShapeField(LONG geometryType, ComPtr<IField>* field) {
  ComPtr<IGeometryDefEdit> definition;
  HRESULT hr = QvCreateInstance(CLSID_GeometryDef, &definition, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = definition->put_GeometryType(geometryType);
  ComPtr<IFieldEdit> edit;
  if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_Field, &edit, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = edit->put_Type(kFieldGeometry);
  if (SUCCEEDED(hr)) hr = edit->putref_GeometryDef(definition.As<IGeometryDef>().Get());
  if (SUCCEEDED(hr)) hr = edit.As(field);
  return hr;
}

}  // namespace

// An empty workspace_ means that nothing was begun or that Commit has already released it, so
// there is nothing to undo. A Begin that failed halfway holds a workspace without an edit session:
// then the file is only closed and removed.
NetworkWriter::~NetworkWriter() {
  if (!workspace_) return;
  if (editing_) {
    ComPtr<IWorkspaceEdit> edit = workspace_.As<IWorkspaceEdit>();
    if (edit) edit->StopEditing(VARIANT_FALSE);
  }
  Release();
  std::error_code error;
  fs::remove(partial_, error);
}

Status NetworkWriter::Begin(const fs::path& file) {
  // A Begin that failed after creating the workspace also keeps it, so such a writer cannot begin
  // again; one whose Commit got as far as Release can.
  if (workspace_) return Status::Failed("the network file " + file_.string() + " is being written");
  file_ = file;
  // Appended to the whole name, so "network.db" is built as "network.db.partial" in the same
  // folder and the final rename stays within one directory.
  partial_ = fs::path(file).concat(".partial");
  std::error_code error;
  fs::remove(partial_, error);  // what an interrupted run left
  ComPtr<IWorkspaceFactory> factory;
  HRESULT hr = QvCreateInstance(CLSID_SqliteWorkspaceFactory, &factory, CLSCTX_INPROC_SERVER);
  BString path(com::Utf8ToUtf16(partial_.string()));
  if (SUCCEEDED(hr)) hr = factory->Create(path.Get(), workspace_.Put());
  if (FAILED(hr)) return HostFailure("cannot create " + partial_.string(), hr);
  Status status = CreateClass(kStationsLayout, kGeometryPoint, &stations_);
  if (status.ok()) status = CreateClass(kLinesLayout, kGeometryPolyline, &lines_);
  if (!status.ok()) return status;
  ComPtr<IWorkspaceEdit> edit = workspace_.As<IWorkspaceEdit>();
  hr = edit ? edit->StartEditing(VARIANT_FALSE) : E_NOINTERFACE;
  if (FAILED(hr)) return HostFailure("cannot start editing " + partial_.string(), hr);
  // Set before the cursors are made, so that a failure in the loop below still has the destructor
  // stop the open session.
  editing_ = true;
  for (Class* target : {&stations_, &lines_}) {
    hr = target->featureClass->Insert(VARIANT_TRUE, target->cursor.Put());
    if (SUCCEEDED(hr)) hr = target->featureClass->CreateFeatureBuffer(target->buffer.Put());
    if (FAILED(hr)) return HostFailure("cannot insert into " + partial_.string(), hr);
  }
  return Status::Ok();
}

Status NetworkWriter::CreateClass(const orvo::TableDescriptor& layout, LONG geometryType,
                                  Class* made) {
  const std::string name = com::Utf16ToUtf8(layout.nameTemplate);
  ComPtr<IField> shapeField;
  HRESULT hr = MakeShapeField(geometryType, &shapeField);
  ComPtr<IFeatureWorkspace> workspace = workspace_.As<IFeatureWorkspace>();
  if (SUCCEEDED(hr) && !workspace) hr = E_NOINTERFACE;
  ComPtr<ITable> table;
  if (SUCCEEDED(hr)) {
    // The shape field goes in separately because the layout marks SHAPE only as geometry, without
    // saying point or polyline.
    hr = storage::CreateLayoutTable(workspace.Get(), layout.nameTemplate, layout, shapeField.Get(),
                                    {}, &table);
  }
  if (SUCCEEDED(hr)) hr = table.As(&made->featureClass);
  // Must agree with the type given to the shape field above; whatever is not a point gets a
  // polyline.
  const CLSID shapeClass = geometryType == kGeometryPoint ? CLSID_Point : CLSID_Polyline;
  if (SUCCEEDED(hr)) hr = QvCreateInstance(shapeClass, &made->shape, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return HostFailure("cannot create the table " + name, hr);
  return Status::Ok();
}

// The field is a position from StationField or LineField, whose order must follow the columns of
// the layout: kStationLon is 3, and LON is the fourth column counting from 0 at the ID.
Status NetworkWriter::Put(Class& target, LONG field, const Variant& value) {
  const HRESULT hr = target.buffer->put_Value(field, value.Get());
  return SUCCEEDED(hr) ? Status::Ok() : HostFailure("cannot set a value", hr);
}

// Stores the buffer as it stands, so the caller must have set the shape's coordinates and every
// value first. The name serves only the error message, and the new row's ID is not kept.
Status NetworkWriter::Insert(Class& target, const char* what, const std::u16string& name) {
  HRESULT hr = target.buffer->putref_Shape(target.shape.Get());
  LONG oid = -1;
  if (SUCCEEDED(hr)) hr = target.cursor->InsertFeature(target.buffer.Get(), &oid);
  if (FAILED(hr)) {
    return HostFailure(std::string("cannot insert the ") + what + " " + com::Utf16ToUtf8(name), hr);
  }
  return Status::Ok();
}

// The first failure skips all later steps, so no row goes in half filled; the next Add sets every
// column again.
Status NetworkWriter::Add(const StationRecord& station) {
  if (!editing_) return Status::Failed("no network file is being written");
  ComPtr<IPoint> point = stations_.shape.As<IPoint>();
  const HRESULT hr = point ? point->PutCoords(station.lon, station.lat) : E_NOINTERFACE;
  if (FAILED(hr)) return HostFailure("cannot place a station", hr);
  Status status = Put(stations_, kStationName, Variant(station.name));
  if (status.ok()) status = Put(stations_, kStationStopName, Variant(station.stopName));
  if (status.ok()) status = Put(stations_, kStationLon, Variant(station.lon));
  if (status.ok()) status = Put(stations_, kStationLat, Variant(station.lat));
  if (status.ok()) status = Insert(stations_, "station", station.name);
  return status;
}

// Every column is put for each line, the colour too when it is empty, because one buffer serves
// all rows.
Status NetworkWriter::Add(const LineRecord& line) {
  if (!editing_) return Status::Failed("no network file is being written");
  ComPtr<IPointCollection> points = lines_.shape.As<IPointCollection>();
  // Longitude comes before latitude and the first station before the second: from (7.5, 47.5) to
  // (8.5, 47.4) gives {7.5, 47.5, 8.5, 47.4}. The 2 below counts points, not numbers.
  const double xy[4] = {line.fromLon, line.fromLat, line.toLon, line.toLat};
  const HRESULT hr = points ? points->SetPoints(2, xy) : E_NOINTERFACE;
  if (FAILED(hr)) return HostFailure("cannot draw a line", hr);
  Status status = Put(lines_, kLineName, Variant(line.name));
  if (status.ok()) status = Put(lines_, kLineRoute, Variant(line.route));
  if (status.ok()) status = Put(lines_, kLineFromStation, Variant(line.fromStation));
  if (status.ok()) status = Put(lines_, kLineToStation, Variant(line.toStation));
  // No colour is no value.
  if (status.ok())
    status = Put(lines_, kLineColor, line.color.empty() ? Variant() : Variant(line.color));
  if (status.ok()) status = Insert(lines_, "line", line.name);
  return status;
}

Status NetworkWriter::Commit() {
  if (!editing_) return Status::Failed("no network file is being written");
  HRESULT hr = S_OK;
  // Rows may still wait in the buffered cursors, so both are flushed before the session is saved.
  for (Class* target : {&stations_, &lines_}) {
    if (SUCCEEDED(hr)) hr = target->cursor->Flush();
  }
  ComPtr<IWorkspaceEdit> edit = workspace_.As<IWorkspaceEdit>();
  if (SUCCEEDED(hr)) hr = edit ? edit->StopEditing(VARIANT_TRUE) : E_NOINTERFACE;
  if (FAILED(hr)) return HostFailure("cannot save " + partial_.string(), hr);
  // Cleared only after the save has succeeded; until then the destructor still has a session to
  // drop.
  editing_ = false;
  Release();  // closes the file before it moves
  std::error_code error;
  fs::rename(partial_, file_, error);
  if (error) {
    // Taken before the removal, which overwrites error.
    const std::string why = error.message();
    // Release has emptied workspace_, so the destructor would no longer remove this file.
    fs::remove(partial_, error);
    return Status::Failed("cannot put the network file in place at " + file_.string() + ": " + why);
  }
  return Status::Ok();
}

// Cursors, buffers and shapes are let go before the workspace they work in.
void NetworkWriter::Release() {
  stations_ = Class();
  lines_ = Class();
  workspace_.Reset();
}

}  // namespace host::transit
