// SPDX-License-Identifier: MIT

// The desktop's policy (desktop_impl.h): the parts of the layer that know
// the desktop, put together for the core to call.
#include "win16/desktop_impl.h"
#include "win16/instance_impl.h"
#include "win16/shell_impl.h"
#include "win16/startminimized_impl.h"
#include "win16/trayicon_impl.h"
#include "win16/winpos_impl.h"

namespace win16::desktop {

const Policy& OfTheDesktop()
{
    static const Policy desktop = {FindRemoteWindow, ActivateRemote,     MinimizeTopLevel,
                                   StandsIn,         EndStandIn,         FitDesktopFrame,
                                   shell::EnterDrag, shell::DeliverDrop, startminimized::IconifyFirstWindow,
                                   AwaitsIconify};
    return desktop;
}

}  // namespace win16::desktop
