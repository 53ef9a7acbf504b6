// CancelTracker: lets the caller of a long operation stop it, from any thread,
// and hands the operation its progressor.
#pragma once

#include <atomic>

#include "com/com_object.h"
#include "host/carto/interfaces.h"

namespace host::carto {

class CancelTracker final : public com::Object<CancelTracker, ICancelTracker> {
 public:
  // ICancelTracker
  HRESULT Continue(VARIANT_BOOL* goOn) override;
  HRESULT get_Progressor(IUnknown** progressor) override;
  HRESULT putref_Progressor(IUnknown* progressor) override;
  HRESULT Cancel() override;
  HRESULT Reset() override;

 private:
  std::atomic<bool> cancelled_{false};
  ComPtr<IUnknown> progressor_;
};

}  // namespace host::carto
