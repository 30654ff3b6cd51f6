#include "processor/StageModeController.h"

// Processors made by the tests leave UDP port 9093 alone, so tests running in parallel
// never compete for it; the tests that need the port (their names hold "OscPort") turn
// it on for themselves and run one at a time.
static const bool oscPortTurnedOff = [] {
    StageModeController::oscPort = 0;
    return true;
}();
