#include "support/OscTestPort.h"

// Read before OSC is turned off below (same file, so in this order).
const int test::shippedOscPort = StageModeController::oscPort;

// Processors made by the tests leave UDP port 9093 alone, so tests running in parallel
// never compete for it; the tests that need a port turn OSC on for themselves, on a free
// port the system hands out.
static const bool oscPortTurnedOff = [] {
    StageModeController::oscPort = 0;
    return true;
}();
