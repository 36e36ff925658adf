#pragma once
// System calls for tests under which a file's status can be frozen, as a
// file system whose time stamps are too coarse to show a change shows it;
// the file system's kind and the clock are chosen too, and a step can run
// just before the first sync (another program's write while a save is
// under way).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <filesystem>
#include <functional>
#include <map>
#include <utility>

#include "platform/SystemCalls.h"

class TStampSeam {
public:
    TStampSeam() : override_(Table()) { State() = {}; }
    ~TStampSeam() { State() = {}; }
    TStampSeam(const TStampSeam&) = delete;
    TStampSeam& operator=(const TStampSeam&) = delete;

    // The file's status as it is now stays what every later fstat reports.
    static void Freeze(const std::filesystem::path& path) {
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        State().Frozen[info.st_ino] = info;
    }
    static void SetFileSystem(int64_t type) { State().FileSystem = type; }
    static void AdvanceClock(int64_t seconds) { State().ClockAhead = seconds; }
    static void BeforeFirstSync(std::function<void()> step) { State().BeforeSync = std::move(step); }

    static constexpr int64_t kExt4 = 0xEF53;
    static constexpr int64_t kFuse = 0x65735546;

private:
    struct TState {
        std::map<ino_t, struct stat> Frozen;
        int64_t FileSystem = kExt4;
        int64_t ClockAhead = 0;
        std::function<void()> BeforeSync;
    };
    static TState& State() {
        static TState state;
        return state;
    }
    static const TSystemCalls& Table() {
        static const TSystemCalls table = [] {
            TSystemCalls calls = RealSystemCalls();
            calls.FStat = [](int fd, struct stat* info) {
                const int result = RealSystemCalls().FStat(fd, info);
                const auto frozen = State().Frozen.find(info->st_ino);
                if (result == 0 && frozen != State().Frozen.end()) *info = frozen->second;
                return result;
            };
            calls.LStat = [](const char* path, struct stat* info) {
                const int result = RealSystemCalls().LStat(path, info);
                const auto frozen = State().Frozen.find(info->st_ino);
                if (result == 0 && frozen != State().Frozen.end()) *info = frozen->second;
                return result;
            };
            calls.FStatFs = [](int fd, struct statfs* info) {
                const int result = RealSystemCalls().FStatFs(fd, info);
                info->f_type = static_cast<decltype(info->f_type)>(State().FileSystem);
                return result;
            };
            calls.ClockGetTime = [](clockid_t clock, struct timespec* now) {
                const int result = RealSystemCalls().ClockGetTime(clock, now);
                now->tv_sec += State().ClockAhead;
                return result;
            };
            calls.FSync = [](int fd) {
                if (State().BeforeSync) std::exchange(State().BeforeSync, nullptr)();
                return RealSystemCalls().FSync(fd);
            };
            return calls;
        }();
        return table;
    }
    TSystemCallsOverride override_;
};
