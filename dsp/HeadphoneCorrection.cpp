#include "HeadphoneCorrection.h"
#include "../processor/ParameterIds.h"

void HeadphoneCorrection::prepare (double) {}
void HeadphoneCorrection::process (float*, int) noexcept {}
void HeadphoneCorrection::reset() noexcept {}
