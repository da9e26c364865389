#pragma once
// The layout is plain data the application state caches, so it lives with
// the model; views keep including it from here.
#include "model/charts/SunburstLayout.h"
