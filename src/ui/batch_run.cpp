#include "ui/batch_run.h"

#include <utility>

#include "ui/status_panel.h"

namespace juanzhi::ui {

BatchRun::BatchRun(QObject* parent) : QObject(parent) {
    frames_.setInterval(static_cast<int>(CountRefreshMilliseconds));
    connect(&frames_, &QTimer::timeout, this, &BatchRun::progressed);
}

BatchRun::~BatchRun() {
    if (thread_.joinable()) {
        requestStop();
        thread_.join();
    }
}

void BatchRun::start(Job job, std::function<void()> ended) {
    if (running_) {
        return;
    }
    running_ = true;
    ended_ = std::move(ended);
    progress_.stop.reset();
    progress_.reported.store(0, std::memory_order_relaxed);
    progress_.counted.store(0, std::memory_order_relaxed);
    frames_.start();
    thread_ = std::thread([this, job = std::move(job)] {
        job(progress_);
        // Queued: runs on the window's thread, and not at all once this
        // object is gone (its destructor has then joined this thread).
        QMetaObject::invokeMethod(this, &BatchRun::jobReturned, Qt::QueuedConnection);
    });
}

void BatchRun::jobReturned() {
    thread_.join();
    frames_.stop();
    running_ = false;
    emit progressed();
    if (auto ended = std::exchange(ended_, {})) {
        ended();
    }
}

}  // namespace juanzhi::ui
