#pragma once
// The journal module's own functions behind its table (JournalModule.h), in
// this module's namespace so they never stand in for the forwarding ones of
// the core.
#include "platform/JournalModule.h"

namespace korvane::platform::journal {

PathSizes placeholderSizes(const QString& syncRoot);
PathSizes placeholderSizesIn(QByteArray journal);

}  // namespace korvane::platform::journal
