/*
 * Writes calls made on a test element as text lines in a diagram's journal and answers them with
 * results the test chose. Make builds and initializes the element; its interface methods then
 * format their call and pass it to Note, which appends the line and returns the shared `answer`.
 * The diagram pointer is not counted, so the diagram must outlive those calls.
 */
#include "support/features/feature_probes.h"

#include <sstream>

#include "com/text.h"
#include "frame/enum_interface.h"
#include "framework/bstring.h"

namespace orvo::testing {
namespace {

// The name of the element behind a node feature, for the journal.
std::string NameOfNode(IMireloFeatureNode* node) {
  BString name;
  if (!node || FAILED(node->get_Name(name.Put()))) return "none";
  return com::Utf16ToUtf8(name.View());
}

}  // namespace

ComPtr<IMireloElement> ProbeElement::Make(IMireloNetImpl* net, ProbeDiagram* journal,
                                          std::u16string_view name, ProbeElement** made) {
  auto* element = new ProbeElement(journal);
  ComPtr<IMireloElement> held;
  held.Attach(element->AsElement());  // the construction reference
  BString text(name);
  // `held` already owns the element, so a failure here releases it on return and leaves `*made`
  // unwritten. On success `*made` carries no reference of its own.
  if (FAILED(element->Initialize(text.Get(), net, nullptr))) {
    return {};
  }
  if (made) *made = element;
  return held;
}

HRESULT ProbeElement::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloFeatureRotation, IMireloFeatureNodeOnLinkGeometry,
                    IMireloFeatureSubLinkGeometry, IMireloLink>(this, riid, out)) {
    return S_OK;
  }
  // Without `isNode` a query for the node interfaces goes on to the element base.
  if (isNode && FindInterface<IMireloNode, IMireloNodeOnLink>(this, riid, out)) return S_OK;
  return MireloElement::InternalQueryInterface(riid, out);
}

HRESULT ProbeElement::Remove(VARIANT_BOOL notify) {
  // Only failure codes stop the removal before the base sees it; S_OK and S_FALSE let it run.
  if (FAILED(removeFailure)) return removeFailure;
  return MireloElement::Remove(notify);
}

HRESULT ProbeElement::Note(std::string call) {
  if (diagram_) diagram_->journal.push_back(std::move(call));
  return answer;
}

HRESULT ProbeElement::ProbeGetRotation(double* value) {
  *value = rotation;
  return Note("get_Rotation");
}

HRESULT ProbeElement::ProbePutRotation(double value) {
  std::ostringstream call;
  call << "put_Rotation " << value;
  // A failing `answer` keeps the old rotation, yet the call is still journaled.
  if (SUCCEEDED(answer)) rotation = value;
  return Note(call.str());
}

HRESULT ProbeElement::GetPosition(IUnknown*, VARIANT_BOOL relative, double* position) {
  *position = 0.25;
  // VARIANT_TRUE is -1, so a relative query reads "GetPosition -1" and an absolute one
  // "GetPosition 0".
  return Note("GetPosition " + std::to_string(relative));
}

HRESULT ProbeElement::PutPosition(IUnknown* context, VARIANT_BOOL relative, double position) {
  std::ostringstream call;
  call << "PutPosition " << (context ? "context" : "null") << " " << relative << " " << position;
  return Note(call.str());
}

HRESULT ProbeElement::put_OriginPortNumber(LONG port) {
  // Stored even when `answer` is a failure, unlike the rotation.
  originPort = port;
  return Note("put_OriginPortNumber " + std::to_string(port));
}

HRESULT ProbeElement::put_ExtremityPortNumber(LONG port) {
  extremityPort = port;
  return Note("put_ExtremityPortNumber " + std::to_string(port));
}

HRESULT ProbeElement::putref_OriginNode(IMireloFeatureNode* node) {
  return Note("putref_OriginNode " + NameOfNode(node));
}

HRESULT ProbeElement::putref_ExtremityNode(IMireloFeatureNode* node) {
  return Note("putref_ExtremityNode " + NameOfNode(node));
}

HRESULT ProbeElement::get_AllIncidentFeatureLinks(LONG filter, IEnumMireloFeatureLink** links) {
  using Links = EnumInterface<IEnumMireloFeatureLink, IMireloFeatureLink, 8>;
  const HRESULT hr = MakeFilledEnumerator<Links>(
      [&](Links& made) {
        for (const ComPtr<IMireloFeatureLink>& link : incidentLinks) made.Add(link.Get());
      },
      links);
  // Note's result is dropped here: `answer` has no effect, and the caller gets the enumerator's
  // own result.
  Note("get_AllIncidentFeatureLinks " + std::to_string(filter));
  return hr;
}

HRESULT ProbeElement::get_VertexCount(LONG* count) {
  *count = 3;
  return Note("get_VertexCount");
}

HRESULT ProbeElement::GetVertex(LONG index, IPoint**) {
  return Note("GetVertex " + std::to_string(index));
}

HRESULT ProbeElement::PutVertex(LONG index, IPoint*) {
  return Note("PutVertex " + std::to_string(index));
}

}  // namespace orvo::testing
