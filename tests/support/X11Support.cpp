#include <dlfcn.h>

namespace
{
using XErrorHandlerFunction = int (*) (void* display, void* event);
using XSetErrorHandlerFunction = XErrorHandlerFunction (*) (XErrorHandlerFunction);

/** Prepares libX11 for the tests that put windows on the desktop.

    - The framework loads libX11 at run time and unloads it at shutdown, before the leak
      check runs. Allocations still held by the library (its display connection's caches)
      then show up as leaks from an unknown module, which no suppression can name. Keeping
      the library resident for the whole process leaves them reachable, as in the program.
    - The framework installs its own, forgiving X error handler only in the standalone
      program. Without it, Xlib's default handler ends the process on the first protocol
      error, such as the unknown window-manager atoms of a bare test X server. The tests
      get a handler that ignores them, as the standalone program does. */
[[maybe_unused]] const bool x11Prepared = []
{
    if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NODELETE))
        if (auto* setErrorHandler = reinterpret_cast<XSetErrorHandlerFunction> (dlsym (library, "XSetErrorHandler")))
            setErrorHandler ([] (void*, void*) { return 0; });
    return true;
}();
} // namespace
