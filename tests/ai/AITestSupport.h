#pragma once
// Waiting for a backend answer in a test and reading it as bytes or as the
// sentence the person would see.
#include "support/LocalHttpServer.h"
#include "ai/AIError.h"

#include <QFuture>

namespace korvane::test {

struct Outcome {
    bool ok = false;
    QByteArray bytes;
    QString error;  // the sentence for the person
    std::exception_ptr exception;
};

inline Outcome outcomeOf(QFuture<QByteArray> future)
{
    Outcome o;
    if (!waitFor(future)) {
        o.error = QStringLiteral("<test: no answer>");
        return o;
    }
    try {
        o.bytes = future.result();
        o.ok = true;
    } catch (...) {
        o.exception = std::current_exception();
        o.error = describeAIFailure(o.exception);
    }
    return o;
}

}  // namespace korvane::test
