// Not built yet: registering nothing makes CreateWindow of this class fail
// cleanly (it returns 0).
#include "win16/controls/control.h"

namespace win16::controls {
void RegisterListBox() {}
}  // namespace win16::controls
