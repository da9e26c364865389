/*
 * Holds the shared set of slots, built on first use.
 */
#include "views/FeatureViews.h"

namespace korvane {

FeatureViews& FeatureViews::installed()
{
    static FeatureViews views;
    return views;
}

}  // namespace korvane
