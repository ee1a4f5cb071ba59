#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "books/batch_report.h"

namespace juanzhi::ui {

// What a running batch shares with the window: the stop it is asked
// through, and how many books it has reported so far.
struct BatchProgress {
    BatchStop stop;
    std::atomic<std::int64_t> reported{0};  // done or failed
    std::atomic<std::int64_t> counted{0};   // those the page counts

    // Told of each book by the job, on the batch's thread.
    void bookReported(bool counts) {
        reported.fetch_add(1, std::memory_order_relaxed);
        if (counts) {
            counted.fetch_add(1, std::memory_order_relaxed);
        }
    }
};

// Runs one page's batch on a thread of its own, so that the window goes on
// painting and answering, can be moved and can stop the batch. The job is
// the same the command line runs; only where it runs differs. What it
// reports reaches the window's thread about once a screen frame.
class BatchRun : public QObject {
    Q_OBJECT

  public:
    using Job = std::function<void(BatchProgress& progress)>;

    explicit BatchRun(QObject* parent = nullptr);
    // A batch still running when the window goes is stopped at its next
    // book and waited for: books waiting for the disk are put in place.
    ~BatchRun() override;
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // Starts `job` on its own thread; `ended` runs on this object's thread
    // once the job has returned. One batch at a time: does nothing while
    // one runs.
    void start(Job job, std::function<void()> ended);
    bool running() const { return running_; }

    // Asks the batch to end at its next book boundary.
    void requestStop() { progress_.stop.request(); }
    bool stopRequested() const { return progress_.stop.requested(); }
    std::int64_t reported() const { return progress_.reported.load(std::memory_order_relaxed); }
    std::int64_t counted() const { return progress_.counted.load(std::memory_order_relaxed); }

  signals:
    // While the batch runs, about once a screen frame, and once at its end
    // before `ended` runs.
    void progressed();

  private:
    void jobReturned();

    BatchProgress progress_;
    std::thread thread_;
    QTimer frames_;
    std::function<void()> ended_;
    bool running_ = false;
};

}  // namespace juanzhi::ui
