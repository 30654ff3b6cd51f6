// The framework's X11 declarations are visible only with this switch, set before its header
// is first read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/X11FocusRace.h"

namespace test
{
namespace
{
// The real focus query, kept so answerLate can still call it and the destructor can put it back;
// all of this state is shared by the file, so only one X11FocusRace works at a time.
juce::X11Symbols::XGetInputFocus askedFirst = nullptr;
::Window peerWindow = 0;
::Window vanishedWindow = 0;
int changed = 0;

void answerLate (::Display* display, ::Window* focused, int* revertTo)
{
    askedFirst (display, focused, revertTo);
    // No window, PointerRoot, the peer's window and the root are answered as they are; any other
    // window is replaced.
    if (*focused != None && *focused != PointerRoot && *focused != peerWindow
        && *focused != juce::X11Symbols::getInstance()->xDefaultRootWindow (display))
    {
        *focused = vanishedWindow;
        ++changed;
    }
}
} // namespace

X11FocusRace::X11FocusRace (juce::ComponentPeer& peer, unsigned long vanished)
{
    auto& symbols = *juce::X11Symbols::getInstance();
    peerWindow = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());
    vanishedWindow = vanished;
    changed = 0;
    askedFirst = symbols.xGetInputFocus;
    // From here on, every focus query made through the framework's symbol table goes to
    // answerLate.
    symbols.xGetInputFocus = answerLate;
}

X11FocusRace::~X11FocusRace()
{
    juce::X11Symbols::getInstance()->xGetInputFocus = askedFirst;
}

int X11FocusRace::answersChanged() const noexcept
{
    return changed;
}
} // namespace test
