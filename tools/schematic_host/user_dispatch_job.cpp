// A user automation component of the host's own, the Greeter, reached by its
// ProgID through a user dispatch of the dataset "Network": the dataset creates
// it in process, introduces itself through "Initialize", and calls "Greet".
#include "com/com_ptr.h"
#include "com/safearray.h"
#include "com/text.h"
#include "console.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "greeter.h"
#include "interfaces/object_classes.h"
#include "jobs.h"
#include "network_dataset.h"

namespace host {
namespace {

// The arguments of a call: one text, in a VT_ARRAY | VT_VARIANT.
Variant OneTextArgument(const char16_t* text) {
  Variant arguments;
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  if (!array) return arguments;
  Variant value(text);
  LONG at[] = {0};
  SafeArrayPutElement(array, at, value.GetAddress());
  arguments.GetAddress()->vt = VT_ARRAY | VT_VARIANT;
  arguments.GetAddress()->parray = array;
  return arguments;
}

}  // namespace

bool ShowUserDispatch(const std::string& workFolder) {
  Section("user dispatch");
  HRESULT hr = RegisterGreeter();
  ComPtr<ISchematicDataset> dataset;
  if (SUCCEEDED(hr)) hr = OpenNetworkDataset(workFolder, &dataset);
  ComPtr<ISchematicDatasetImpl> impl = dataset.As<ISchematicDatasetImpl>();
  BString progId(kGreeterProgId);
  ComPtr<ISchematicUserDispatch> dispatch;
  if (SUCCEEDED(hr)) {
    hr = impl ? impl->CreateSchematicUserDispatch(progId.Get(), dispatch.Put()) : E_NOINTERFACE;
  }
  ComPtr<ISchematicUserDispatchImpl> calls = dispatch.As<ISchematicUserDispatchImpl>();
  BString method(u"Greet");
  Variant arguments = OneTextArgument(u"parcels");
  Variant result;
  if (SUCCEEDED(hr)) {
    hr = calls ? calls->Invoke(method.Get(), 0, arguments.GetAddress(), result.Put())
               : E_NOINTERFACE;
  }
  const std::string answer =
      result.Type() == VT_BSTR ? Utf8(com::View(result.Get().bstrVal)) : std::string("nothing");
  const std::string call = "Greet of " + Utf8(kGreeterProgId) + " through a user dispatch";
  const bool done = Tell(hr, "called " + call + ": " + answer, "call " + call);
  // The handle lets go of its component and leaves the dataset's registry.
  if (calls) calls->Terminate();
  return done;
}

}  // namespace host
