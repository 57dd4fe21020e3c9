// What every backend shares: a control's registration with its form, and the one application.
#include "toolkit.h"

namespace zantel {

TApplication* Application = nullptr;

TControl::TControl(TForm& Owner, std::unique_ptr<TImpl> Impl) : FOwner(Owner), FImpl(std::move(Impl)) {
    Owner.FControls.push_back(this);
}

} // namespace zantel
