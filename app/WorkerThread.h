#pragma once
// One thread of its own that runs tasks one at a time, in the order they
// were posted. The window hands it the slow part of converting a file
// (loading, editing, saving), so that its own thread keeps painting and
// answering the window manager.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TWorkerThread {
public:
    using TTask = std::function<void()>;

    TWorkerThread();
    // Stop().
    ~TWorkerThread();
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    // Queues task behind those posted before. Ignored after Stop. A task must
    // not let an exception leave it.
    void Post(TTask task);
    // Drops the tasks still queued and refuses later ones; the running task
    // goes on. Returns at once.
    void Cancel();
    // Cancel, then waits for the running task to end and ends the thread.
    // Later calls do nothing.
    void Stop();

private:
    void Run();

    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<TTask> Tasks;
    bool Stopping = false;
    std::thread Thread;
};
