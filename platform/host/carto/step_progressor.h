// StepProgressor: the state of a progress display in steps. This host draws
// nothing; the state is what a display of its own would show.
#pragma once

#include <string>

#include "com/com_object.h"
#include "host/carto/interfaces.h"

namespace host::carto {

class StepProgressor final : public com::Object<StepProgressor, IStepProgressor> {
 public:
  // IStepProgressor
  HRESULT get_Message(BSTR* message) override;
  HRESULT put_Message(BSTR message) override;
  HRESULT get_MinRange(LONG* minimum) override;
  HRESULT put_MinRange(LONG minimum) override;
  HRESULT get_StepValue(LONG* step) override;
  HRESULT put_StepValue(LONG step) override;
  HRESULT get_Position(LONG* position) override;
  HRESULT put_Position(LONG position) override;
  HRESULT get_MaxRange(LONG* maximum) override;
  HRESULT put_MaxRange(LONG maximum) override;
  HRESULT Show() override;
  HRESULT Step() override;
  HRESULT Hide() override;
  HRESULT get_Visible(VARIANT_BOOL* visible) override;

 private:
  std::u16string message_;
  LONG minimum_ = 0;
  LONG step_ = 1;
  LONG position_ = 0;
  LONG maximum_ = 100;
  bool visible_ = false;
};

}  // namespace host::carto
