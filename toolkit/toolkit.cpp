// What every backend shares: the one application object.
#include "toolkit.h"

namespace zantel {

TApplication* Application = nullptr;

} // namespace zantel
