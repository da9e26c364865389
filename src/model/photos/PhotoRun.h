#pragma once
// The progress of one look-over, shared by the task that starts it, the
// worker threads and the window: the step shown, done and total counts, and
// the stop request. Every read and write takes the one lock.
// Threads: any.
#include <QString>
#include <mutex>

namespace korvane {

class PhotoRun {
public:
    struct Progress {
        QString phase;
        int done = 0;
        int total = 0;
    };

    QString phase() const;
    int done() const;
    int total() const;
    bool cancelled() const;
    Progress progress() const;  // the three at once

    // Starts a step: its text, done 0 and its total.
    void begin(const QString& phase, int total);
    void addDone(int n = 1);
    void cancel();

private:
    mutable std::mutex m_lock;
    QString m_phase = QStringLiteral("Starting…");
    int m_done = 0;
    int m_total = 0;
    bool m_cancelled = false;
};

}  // namespace korvane
