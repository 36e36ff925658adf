// The worker: tasks one at a time in the order posted, on a thread of its
// own; a cancel lets the running task end and drops the queued ones.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "app/WorkerThread.h"

namespace {

TEST(WorkerThread, RunsTasksInOrderOnItsOwnThread) {
    std::vector<int> order;  // written by the worker alone
    std::thread::id ran;
    std::promise<void> done;
    {
        TWorkerThread worker;
        for (int i = 0; i < 50; ++i) worker.Post([&order, i] { order.push_back(i); });
        worker.Post([&] {
            ran = std::this_thread::get_id();
            done.set_value();
        });
        done.get_future().wait();
    }
    EXPECT_NE(ran, std::this_thread::get_id());
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

TEST(WorkerThread, ACancelLetsTheRunningTaskEndAndDropsTheQueuedOnes) {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> firstEnded{false};
    std::atomic<int> laterRan{0};

    TWorkerThread worker;
    worker.Post([&] {
        started.set_value();
        released.wait();
        firstEnded = true;
    });
    worker.Post([&] { ++laterRan; });
    started.get_future().wait();
    worker.Cancel();
    worker.Post([&] { ++laterRan; });  // after the cancel: refused
    EXPECT_FALSE(firstEnded);
    release.set_value();
    worker.Stop();

    EXPECT_TRUE(firstEnded);
    EXPECT_EQ(laterRan, 0);
}

}  // namespace
