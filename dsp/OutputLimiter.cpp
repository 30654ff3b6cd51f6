#include "OutputLimiter.h"
#include "../processor/ParameterIds.h"

void OutputLimiter::prepare (double) {}
void OutputLimiter::process (float*, int, int) noexcept {}
void OutputLimiter::reset() noexcept {}
