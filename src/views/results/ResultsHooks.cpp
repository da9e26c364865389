/*
 * Holds three view makers in function-local statics: the setters move a maker in, the getters hand
 * it back by const reference. A getter whose setter has not run returns an empty function, so test
 * it before calling.
 */
#include "views/results/ResultsHooks.h"

namespace korvane::ResultsHooks {

namespace {
// Installed on the main thread at start-up, read by views on the main thread.
PreventSheetMaker& preventMaker()
{
    // Created empty on first use, so no other global has to be initialised before it.
    static PreventSheetMaker maker;
    return maker;
}
ComparePaneMaker& compareMaker()
{
    static ComparePaneMaker maker;
    return maker;
}
CloudBannerMaker& bannerMaker()
{
    static CloudBannerMaker maker;
    return maker;
}
}  // namespace

void setPreventSheet(PreventSheetMaker maker)
{
    preventMaker() = std::move(maker);
}

void setComparePane(ComparePaneMaker maker)
{
    compareMaker() = std::move(maker);
}

void setCloudBanner(CloudBannerMaker maker)
{
    bannerMaker() = std::move(maker);
}

const PreventSheetMaker& preventSheet()
{
    return preventMaker();
}

const ComparePaneMaker& comparePane()
{
    return compareMaker();
}

const CloudBannerMaker& cloudBanner()
{
    return bannerMaker();
}

}  // namespace korvane::ResultsHooks
