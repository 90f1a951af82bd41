// Single instance: the first instance of the program holds a lock; a later
// one finds it and asks it to bring its window to the front.
#include "win16/app.h"
#include "win16/window_impl.h"

namespace win16 {

HINSTANCE DetectPreviousInstance()
{
    return 0;
}

HWND FindRemoteWindow(LPCSTR, LPCSTR)
{
    return 0;
}

}  // namespace win16
