// The framework's X11 declarations are visible only with this switch, set before its header
// is first read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/ScopedWorkArea.h"

namespace test
{
namespace
{
::Display* testDisplay()
{
    // When there is no window system this gives null, and setWorkArea and the constructor then do
    // nothing.
    auto* system = juce::XWindowSystem::getInstance();
    return system != nullptr ? system->getDisplay() : nullptr;
}

/** Writes the root window's _NET_WORKAREA, or removes it for no values. */
void setWorkArea (const std::vector<long>& values)
{
    using namespace juce;
    auto* display = testDisplay();
    if (display == nullptr)
        return;

    // The lock keeps the framework's own X calls off the shared connection while the property is
    // read and written.
    XWindowSystemUtilities::ScopedXLock lock;
    auto& x = *X11Symbols::getInstance();
    const auto root = x.xDefaultRootWindow (display);
    // getCreating makes the atom if the server does not know it yet, so the property can be
    // written even where no window manager ever set it.
    const auto workArea = XWindowSystemUtilities::Atoms::getCreating (display, "_NET_WORKAREA");

    // An empty list, as when nothing was saved, deletes the property, so the destructor restores a
    // missing work area as missing.
    if (values.empty())
        x.xDeleteProperty (display, root, workArea);
    else
        x.xChangeProperty (display, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                           reinterpret_cast<const unsigned char*> (values.data()), (int) values.size());
    // xSync waits until the server has applied the change, so whatever the test reads next already
    // sees the new area.
    x.xSync (display, False);
}
} // namespace

ScopedWorkArea::ScopedWorkArea (juce::Rectangle<int> physicalArea)
{
    using namespace juce;
    if (auto* display = testDisplay())
    {
        XWindowSystemUtilities::ScopedXLock lock;
        const auto root = X11Symbols::getInstance()->xDefaultRootWindow (display);
        const auto workArea = XWindowSystemUtilities::Atoms::getCreating (display, "_NET_WORKAREA");
        // Up to 4096 32-bit items are asked for; Xlib hands back format-32 data as longs, which is
        // why it is copied as long below.
        const XWindowSystemUtilities::GetXProperty property (display, root, workArea, 0, 4096, false, XA_CARDINAL);
        // Any other answer (no property, another format) leaves previous empty, so the destructor
        // deletes the property.
        if (property.success && property.actualFormat == 32 && property.data != nullptr)
            previous.assign (reinterpret_cast<const long*> (property.data), reinterpret_cast<const long*> (property.data) + property.numItems);
    }

    // One rectangle serves every desktop.
    setWorkArea ({ physicalArea.getX(), physicalArea.getY(), physicalArea.getWidth(), physicalArea.getHeight() });
}

ScopedWorkArea::~ScopedWorkArea()
{
    setWorkArea (previous);
}
} // namespace test
