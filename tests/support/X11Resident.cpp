#include <dlfcn.h>

namespace
{
// The framework loads libX11 at run time and unloads it at shutdown, before the leak check
// runs. Allocations still held by the library (its display connection's caches) then show
// up as leaks from an unknown module, which no suppression can name. Keeping the library
// resident for the whole process leaves them reachable, as they are in the program.
[[maybe_unused]] const void* const residentX11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);
} // namespace
