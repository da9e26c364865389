#pragma once
// The photo analysis' own worker pool. The analysis, the copy search and the
// picture matching wait on parallel loops from a background task; on a pool
// of their own those waits never take the global pool's threads from the
// rest of the application (nor starve themselves).
class QThreadPool;

namespace korvane {

QThreadPool* photoPool();

}  // namespace korvane
