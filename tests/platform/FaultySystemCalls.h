#pragma once
// A table of system calls for tests: while a TFaultySystemCalls lives, every
// call of the file layer goes through it; it counts the calls, and makes the
// call with a chosen number fail with a chosen error, and chosen kinds of
// call fail always (a file system without some operation). A failed close
// still closes, as Linux does.

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/SystemCalls.h"

class TFaultySystemCalls {
public:
    TFaultySystemCalls() : override_(Table()) { State() = {}; }
    ~TFaultySystemCalls() = default;
    TFaultySystemCalls(const TFaultySystemCalls&) = delete;
    TFaultySystemCalls& operator=(const TFaultySystemCalls&) = delete;

    // The call with this number (from 0, counted from now) fails with error.
    void FailCall(int number, int error) {
        State().FailAt = number;
        State().Error = error;
    }
    // Every call of this kind ("RenameAt2", "Link", ...) fails with error.
    void FailAlways(const std::string& name, int error) { State().Always[name] = error; }
    int Calls() const { return static_cast<int>(State().Log.size()); }
    // The kind of each call so far, in order.
    const std::vector<std::string>& Log() const { return State().Log; }
    std::string NameOf(int number) const { return number < Calls() ? State().Log[static_cast<size_t>(number)] : "?"; }

private:
    struct TState {
        int FailAt = -1;
        int Error = EIO;
        std::map<std::string, int> Always;
        std::vector<std::string> Log;
    };
    static TState& State() {
        static TState state;
        return state;
    }

    // The error the next call of this kind is to fail with; 0 to let it run.
    static int Decide(const char* name) {
        TState& state = State();
        const int number = static_cast<int>(state.Log.size());
        state.Log.emplace_back(name);
        if (number == state.FailAt) return state.Error;
        const auto always = state.Always.find(name);
        return always == state.Always.end() ? 0 : always->second;
    }

    template <auto Member, const char* Name, typename Function>
    struct TCall;
    template <auto Member, const char* Name, typename Result, typename... Arguments>
    struct TCall<Member, Name, Result (*)(Arguments...)> {
        static Result Run(Arguments... arguments) {
            const int error = Decide(Name);
            if (error == 0) return (RealSystemCalls().*Member)(arguments...);
            if constexpr (Name == kClose) (RealSystemCalls().*Member)(arguments...);
            errno = error;
            return static_cast<Result>(-1);
        }
    };

// clang-format off
#define SANDREL_FAULTY_CALLS(X) \
    X(Open) X(Close) X(Read) X(PRead) X(Write) X(CopyFileRange) X(FStat) X(LStat) \
    X(Stat) X(ReadLink) X(FTruncate) X(FSync) X(SyncFileRange) X(FChmod) X(FChown) X(FUtimens) \
    X(Flock) X(RenameAt2) X(Rename) X(Link) X(Unlink) X(MkDir)
// clang-format on
#define SANDREL_CALL_NAME(call) static constexpr char k##call[] = #call;
    SANDREL_FAULTY_CALLS(SANDREL_CALL_NAME)
#undef SANDREL_CALL_NAME

    static const TSystemCalls& Table() {
#define SANDREL_CALL_ENTRY(call) .call = TCall<&TSystemCalls::call, k##call, decltype(TSystemCalls::call)>::Run,
        static const TSystemCalls table = {SANDREL_FAULTY_CALLS(SANDREL_CALL_ENTRY)};
#undef SANDREL_CALL_ENTRY
        return table;
    }
#undef SANDREL_FAULTY_CALLS
    static_assert(sizeof(TSystemCalls) == 22 * sizeof(void*), "every system call of the table is wrapped");

    TSystemCallsOverride override_;
};
