#include "model/photos/PhotoPool.h"

#include <QThread>
#include <QThreadPool>

namespace korvane {

QThreadPool* photoPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;  // lives for the process: workers may still be finishing at exit
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return p;
    }();
    return pool;
}

}  // namespace korvane
