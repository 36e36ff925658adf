#pragma once
// A table of system calls for tests: while a TFaultySystemCalls lives, every
// call of the file layer goes through it; it logs the calls (with the file
// that each one acts on), makes the call with a chosen number fail with a
// chosen error, or kills the process there, and makes chosen kinds of call
// fail always (a file system without some operation). A failed close still
// closes, as Linux does.

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/SystemCalls.h"

class TFaultySystemCalls {
public:
    // One call as logged: its kind, the inode of the file whose descriptor
    // it takes (0 for none; for a copy, the file copied to), and the path
    // it names (for a rename or link, the new name; "" for none).
    struct TCall {
        std::string Name;
        uint64_t Inode = 0;
        std::string Path;
    };

    TFaultySystemCalls() : override_(Table()) { State() = {}; }
    ~TFaultySystemCalls() = default;
    TFaultySystemCalls(const TFaultySystemCalls&) = delete;
    TFaultySystemCalls& operator=(const TFaultySystemCalls&) = delete;

    // The call with this number (from 0, counted from now) fails with error.
    void FailCall(int number, int error) {
        State().FailAt = number;
        State().Error = error;
    }
    // The process is killed (SIGKILL) instead of making the call with this number.
    void KillAtCall(int number) { State().KillAt = number; }
    // Every call of this kind ("RenameAt2", "Link", ...) fails with error.
    void FailAlways(const std::string& name, int error) { State().Always[name] = error; }
    // Every call of this kind that names path (as logged) fails with error:
    // a file that this user may not open, say.
    void FailOnPath(const std::string& name, const std::string& path, int error) {
        State().OnPath[{name, path}] = error;
    }
    int Calls() const { return static_cast<int>(State().Log.size()); }
    // The kind of each call so far, in order.
    std::vector<std::string> Log() const {
        std::vector<std::string> names;
        for (const TCall& call : State().Log) names.push_back(call.Name);
        return names;
    }
    const std::vector<TCall>& Details() const { return State().Log; }
    std::string NameOf(int number) const {
        return number < Calls() ? State().Log[static_cast<size_t>(number)].Name : "?";
    }

private:
    struct TState {
        int FailAt = -1;
        int KillAt = -1;
        int Error = EIO;
        std::map<std::string, int> Always;
        std::map<std::pair<std::string, std::string>, int> OnPath;
        std::vector<TCall> Log;
    };
    static TState& State() {
        static TState state;
        return state;
    }

    static uint64_t InodeOf(int fd) {
        struct stat info {};
        return fd >= 0 && RealSystemCalls().FStat(fd, &info) == 0 ? info.st_ino : 0;
    }

    // The error the next call is to fail with; 0 to let it run.
    static int Decide(TCall call) {
        TState& state = State();
        const int number = static_cast<int>(state.Log.size());
        state.Log.push_back(std::move(call));
        if (number == state.KillAt) raise(SIGKILL);
        if (number == state.FailAt) return state.Error;
        const auto onPath = state.OnPath.find({state.Log.back().Name, state.Log.back().Path});
        if (onPath != state.OnPath.end()) return onPath->second;
        const auto always = state.Always.find(state.Log.back().Name);
        return always == state.Always.end() ? 0 : always->second;
    }

    template <auto Member, const char* Name, typename Function>
    struct TWrapped;
    template <auto Member, const char* Name, typename Result, typename... Arguments>
    struct TWrapped<Member, Name, Result (*)(Arguments...)> {
        static TCall Describe(Arguments... arguments) {
            TCall call{Name, 0, ""};
            const auto all = std::make_tuple(arguments...);
            // Calls that name two paths (rename, link) are logged by the second.
            constexpr bool twoPaths = Name == kRename || Name == kRenameAt2 || Name == kLink || Name == kLinkAt;
            int pathsSeen = 0;
            std::apply(
                [&](auto... each) {
                    (
                        [&](auto argument) {
                            if constexpr (std::is_same_v<decltype(argument), const char*>) {
                                if (pathsSeen++ == (twoPaths ? 1 : 0) && argument != nullptr) call.Path = argument;
                            }
                        }(each),
                        ...);
                },
                all);
            if constexpr (Name == kCopyFileRange)
                call.Inode = InodeOf(std::get<2>(all));
            else if constexpr (Name != kRenameAt2 && Name != kLinkAt &&
                               std::is_same_v<std::tuple_element_t<0, std::tuple<Arguments...>>, int>)
                call.Inode = InodeOf(std::get<0>(all));
            return call;
        }
        static Result Run(Arguments... arguments) {
            const int error = Decide(Describe(arguments...));
            if (error == 0) return (RealSystemCalls().*Member)(arguments...);
            if constexpr (Name == kClose) (RealSystemCalls().*Member)(arguments...);
            errno = error;
            return static_cast<Result>(-1);
        }
    };

// clang-format off
#define SANDREL_FAULTY_CALLS(X) \
    X(Open) X(OpenTemporary) X(Close) X(Read) X(PRead) X(Write) X(CopyFileRange) X(FStat) \
    X(LStat) X(Stat) X(ReadLink) X(FTruncate) X(FSync) X(SyncFileRange) X(FChmod) X(FChown) \
    X(FUtimens) X(Flock) X(RenameAt2) X(Rename) X(Link) X(LinkAt) X(Unlink) X(MkDir) X(RmDir) \
    X(GetDents) X(LListXattr) X(LGetXattr) X(FSetXattr) X(FRemoveXattr)
// clang-format on
#define SANDREL_CALL_NAME(call) static constexpr char k##call[] = #call;
    SANDREL_FAULTY_CALLS(SANDREL_CALL_NAME)
#undef SANDREL_CALL_NAME

    static const TSystemCalls& Table() {
#define SANDREL_CALL_ENTRY(call) .call = TWrapped<&TSystemCalls::call, k##call, decltype(TSystemCalls::call)>::Run,
        static const TSystemCalls table = {SANDREL_FAULTY_CALLS(SANDREL_CALL_ENTRY)};
#undef SANDREL_CALL_ENTRY
        return table;
    }
#undef SANDREL_FAULTY_CALLS
    static_assert(sizeof(TSystemCalls) == 30 * sizeof(void*), "every system call of the table is wrapped");

    TSystemCallsOverride override_;
};
