// pellumo-test-world COMMAND [ARGS...]: runs COMMAND in the private world
// every test process gets (ProcessWorld.cpp, linked in), for the scripts
// among the tests and benchmarks; PELLUMO_TEST_WORLD names the world's
// folder, where the command may keep files of its own. Ends with the
// command's exit status once the world is gone.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pellumo-test-world COMMAND [ARGS...]\n");
        return 2;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("pellumo-test-world: fork");
        return 1;
    }
    if (child == 0) {
        ::execvp(argv[1], argv + 1);
        std::fprintf(stderr, "pellumo-test-world: %s: %m\n", argv[1]);
        std::_Exit(127);
    }
    // Ctrl-C reaches the command, which ends; the world goes after it.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
