// The framework's X11 declarations are visible only with this switch, set before its header
// is first read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/HostXErrorHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
namespace
{
// Both live outside the class because X calls the handler as a plain function with no object to
// reach; the constructor resets them, so each new handler starts from zero.
int errorCount = 0;
juce::String firstDescription;

int countError (::Display* display, ::XErrorEvent* error)
{
    // Only the first error is described, so later ones never overwrite it; every error still
    // raises the count.
    if (errorCount++ == 0)
    {
        char text[128] = {};
        // The buffer starts zeroed and its size is passed, so the text stays within it.
        juce::X11Symbols::getInstance()->xGetErrorText (display, error->error_code, text, (int) sizeof (text));
        firstDescription = juce::String (text) + " (code " + juce::String ((int) error->error_code) + ") for request "
                           + juce::String ((int) error->request_code) + "." + juce::String ((int) error->minor_code)
                           + " on resource 0x" + juce::String::toHexString ((juce::int64) error->resourceid);
    }
    return 0;
}
} // namespace

HostXErrorHandler::HostXErrorHandler()
{
    errorCount = 0;
    firstDescription = {};
    // The old handler is kept as void* so the header needs no X11 types; the destructor casts it
    // back.
    previous = reinterpret_cast<void*> (juce::X11Symbols::getInstance()->xSetErrorHandler (countError));
}

HostXErrorHandler::~HostXErrorHandler()
{
    // Puts back the handler saved at construction, so nested handlers unwind in reverse order.
    juce::X11Symbols::getInstance()->xSetErrorHandler (reinterpret_cast<XErrorHandler> (previous));
}

int HostXErrorHandler::errors() const noexcept
{
    return errorCount;
}

juce::String HostXErrorHandler::firstError() const
{
    return firstDescription;
}
} // namespace test
