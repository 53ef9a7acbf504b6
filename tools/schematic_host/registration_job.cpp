// Registers the server, lists the classes it registered with their identifiers
// and ProgIDs as the registry holds them, and creates each through the class
// table, then unregisters and checks that the keys are gone.
#include "com/class_table.h"
#include "com/com_ptr.h"
#include "console.h"
#include "jobs.h"
#include "registered_classes.h"

namespace host {
namespace {

std::string CreationResult(const CLSID& clsid) {
  ComPtr<IUnknown> object;
  const HRESULT hr =
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, object.PutVoid());
  if (SUCCEEDED(hr)) return "created";
  if (hr == CLASS_E_CLASSNOTAVAILABLE) return "not available yet";
  return "cannot be created: " + FailureText(hr);
}

}  // namespace

bool ShowRegistration(const ServerModule& server) {
  Section("self-registration");
  if (!Tell(server.Call("orvoDllRegisterServer"), "registered the server", "register the server")) {
    return false;
  }
  const auto classes = ReadRegisteredClasses(server.FileName());
  Line(std::to_string(classes.size()) + " classes registered:");
  for (const RegisteredClass& entry : classes) {
    Line("  " + com::GuidToUtf8(entry.clsid) + "  " + Utf8(entry.progId) + "  (" +
         Utf8(entry.threading) + ")  " + CreationResult(entry.clsid));
  }

  if (!Tell(server.Call("orvoDllUnregisterServer"), "unregistered the server",
            "unregister the server")) {
    return false;
  }
  const size_t left = ReadRegisteredClasses(server.FileName()).size();
  if (left != 0) Line(std::to_string(left) + " classes are still registered");
  return left == 0;
}

}  // namespace host
