#pragma once
// A table of system calls for tests: while a TFaultySystemCalls lives, every
// call of the file layer goes through it; it logs the calls (with the file
// that each one acts on), makes the call with a chosen number fail with a
// chosen error, or kills the process there, and makes chosen kinds of call
// fail always (a file system without some operation). A failed close still
// closes, as Linux does. It can also run another action at a chosen call
// (a second save interleaved with the first), and act as a sticky folder
// holding other users' files.

#include <signal.h>
#include <sys/stat.h>

#include <unistd.h>
#include <cerrno>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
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
    // Runs action, once, just before the call with this number; the calls
    // that action makes go through this table too (logged, and numbered
    // after the call that ran it).
    void AtCall(int number, std::function<void()> action) {
        State().ActAt = number;
        State().Action = std::move(action);
    }
    // Acts as a folder with the sticky bit (mode 1777, as /tmp) that belongs
    // to another user and holds files (every name of them) of yet another
    // user, for a process without CAP_FOWNER: the status calls report those
    // owners and the bit, capget no capability, and a rename that takes
    // such a file's name away or replaces it, or an unlink of it, fails with
    // EPERM, as the kernel's rule for such folders has it. link(2) stays
    // allowed there, as in the kernel.
    void ActAsStickyFolder(const std::string& folder, const std::vector<std::string>& foreignFiles) {
        TState& state = State();
        state.StickyFolder = IdentityOf(folder);
        for (const std::string& file : foreignFiles) state.Foreign.insert(IdentityOf(file));
    }
    // The owners that a sticky folder and its foreign files are reported with.
    static uid_t StickyFolderOwner() { return geteuid() == 4242 ? 4244 : 4242; }
    static uid_t ForeignOwner() { return geteuid() == 4243 ? 4245 : 4243; }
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
    // A file by device and inode.
    using TIdentity = std::pair<uint64_t, uint64_t>;

    struct TState {
        int FailAt = -1;
        int KillAt = -1;
        int Error = EIO;
        std::map<std::string, int> Always;
        std::map<std::pair<std::string, std::string>, int> OnPath;
        std::vector<TCall> Log;
        int ActAt = -1;
        std::function<void()> Action;
        TIdentity StickyFolder{0, 0};
        std::set<TIdentity> Foreign;
    };
    static TState& State() {
        static TState state;
        return state;
    }

    static uint64_t InodeOf(int fd) {
        struct stat info {};
        return fd >= 0 && RealSystemCalls().FStat(fd, &info) == 0 ? info.st_ino : 0;
    }

    static TIdentity IdentityOf(const std::string& path) {
        struct stat info {};
        if (RealSystemCalls().LStat(path.c_str(), &info) != 0) return {0, 0};
        return {info.st_dev, info.st_ino};
    }
    static bool IsForeign(const char* path) {
        const TState& state = State();
        return path != nullptr && !state.Foreign.empty() && state.Foreign.contains(IdentityOf(path));
    }
    // EPERM where a sticky folder refuses to take the name from (and the
    // name to, when it is replaced or exchanged); 0 where it allows it.
    static int StickyRefusal(const char* from, const char* to) { return IsForeign(from) || IsForeign(to) ? EPERM : 0; }
    static void ReportAsSticky(struct stat& info) {
        const TState& state = State();
        const TIdentity identity{info.st_dev, info.st_ino};
        if (state.StickyFolder != TIdentity{0, 0} && identity == state.StickyFolder) {
            info.st_mode |= S_ISVTX;
            info.st_uid = StickyFolderOwner();
        }
        if (state.Foreign.contains(identity)) info.st_uid = ForeignOwner();
    }

    // The error the next call is to fail with; 0 to let it run.
    static int Decide(TCall call) {
        TState& state = State();
        const int number = static_cast<int>(state.Log.size());
        const std::string name = call.Name;
        const std::string path = call.Path;
        state.Log.push_back(std::move(call));
        if (number == state.KillAt) raise(SIGKILL);
        if (number == state.ActAt) {
            state.ActAt = -1;
            const std::function<void()> action = std::move(state.Action);
            action();
        }
        if (number == state.FailAt) return state.Error;
        const auto onPath = state.OnPath.find({name, path});
        if (onPath != state.OnPath.end()) return onPath->second;
        const auto always = state.Always.find(name);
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
            else if constexpr (Name != kRenameAt2 && Name != kLinkAt && Name != kClockGetTime &&
                               std::is_same_v<std::tuple_element_t<0, std::tuple<Arguments...>>, int>)
                call.Inode = InodeOf(std::get<0>(all));
            return call;
        }
        static Result Run(Arguments... arguments) {
            int error = Decide(Describe(arguments...));
            if (error == 0) error = AsStickyFolder(arguments...);
            if (error == 0) {
                const Result result = (RealSystemCalls().*Member)(arguments...);
                if (result == 0) AfterAsStickyFolder(arguments...);
                return result;
            }
            if constexpr (Name == kClose) (RealSystemCalls().*Member)(arguments...);
            errno = error;
            return static_cast<Result>(-1);
        }
        // What a sticky folder refuses (see ActAsStickyFolder): 0 to let the call run.
        static int AsStickyFolder(Arguments... arguments) {
            const auto all = std::make_tuple(arguments...);
            if constexpr (Name == kRename) return StickyRefusal(std::get<0>(all), std::get<1>(all));
            if constexpr (Name == kRenameAt2) return StickyRefusal(std::get<1>(all), std::get<3>(all));
            if constexpr (Name == kUnlink) return StickyRefusal(std::get<0>(all), nullptr);
            return 0;
        }
        // What a sticky folder's status calls report, and a process without capabilities.
        static void AfterAsStickyFolder(Arguments... arguments) {
            const auto all = std::make_tuple(arguments...);
            if constexpr (Name == kLStat || Name == kStat || Name == kFStat) ReportAsSticky(*std::get<1>(all));
            if constexpr (Name == kCapGet) {
                if (State().StickyFolder == TIdentity{0, 0}) return;
                for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) std::get<1>(all)[i] = {};
            }
        }
    };

// clang-format off
#define SANDREL_FAULTY_CALLS(X) \
    X(Open) X(OpenTemporary) X(Close) X(Read) X(PRead) X(Write) X(CopyFileRange) X(FStat) \
    X(LStat) X(Stat) X(ReadLink) X(FTruncate) X(FSync) X(SyncFileRange) X(FChmod) X(FChown) \
    X(FUtimens) X(Flock) X(RenameAt2) X(Rename) X(Link) X(LinkAt) X(Unlink) X(MkDir) X(RmDir) \
    X(GetDents) X(LListXattr) X(LGetXattr) X(FSetXattr) X(FRemoveXattr) X(CapGet) X(FStatFs) X(ClockGetTime)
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
    static_assert(sizeof(TSystemCalls) == 33 * sizeof(void*), "every system call of the table is wrapped");

    TSystemCallsOverride override_;
};
