#pragma once
// The chart kind lives with the state that persists it (the model never
// includes views); views keep including it from here.
#include "model/state/ChartStyle.h"
