/*
 * Runs posted tasks in order on a single owned thread. Post queues a task, Cancel drops the queue
 * and refuses new tasks, and Stop also joins. All of these share Tasks and Stopping under Lock.
 */
#include "app/WorkerThread.h"

#include <utility>

TWorkerThread::TWorkerThread() : Thread([this] { Run(); }) {}

TWorkerThread::~TWorkerThread() { Stop(); }

void TWorkerThread::Post(TTask task) {
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (Stopping) return;
        Tasks.push_back(std::move(task));
    }
    Wake.notify_one();
}

void TWorkerThread::Cancel() {
    {
        std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
        Tasks.clear();
    }
    Wake.notify_one();
}

void TWorkerThread::Stop() {
    Cancel();
    if (Thread.joinable()) Thread.join();
}

void TWorkerThread::Run() {
    for (;;) {
        TTask task;
        {
            std::unique_lock<std::mutex> guard(Lock);
            // The predicate absorbs spurious wakeups. Stopping is tested before the queue, so
            // tasks queued before a Cancel never start.
            Wake.wait(guard, [this] { return Stopping || !Tasks.empty(); });
            if (Stopping) return;
            task = std::move(Tasks.front());
            Tasks.pop_front();
        }
        // The task runs outside the lock, so Post and Cancel never wait for it.
        task();
    }
}
