#pragma once
// Runs a piece of a test in a child process, as another program would run
// beside this one.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <type_traits>

// Runs body in a child process, which exits with body's answer (0 for a body
// that answers nothing); answers the child's process id.
template <typename Body>
pid_t Spawn(Body body) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if constexpr (std::is_void_v<decltype(body())>) {
        body();
        _exit(0);
    } else {
        _exit(body());
    }
}

// Waits for the child; its exit code, or -1 when a signal ended it.
inline int ExitCode(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
