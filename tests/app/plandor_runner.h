// Test helper of the program's end-to-end tests: starts the built `plandor` (PLANDOR_EXE) in a scratch
// folder, which is also its program folder (PLANDOR_HOME) and, when asked, its temporary folder (TMPDIR), so
// a run touches nothing outside it. Standard input is empty; standard output and error are captured.
#ifndef PLANDOR_TESTS_APP_PLANDOR_RUNNER_H
#define PLANDOR_TESTS_APP_PLANDOR_RUNNER_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/scratch.h"

extern char **environ;

struct run_result {
    int status = -1;  // exit status; -1 when the program did not end normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// exe: the program to start, PLANDOR_EXE when null (a test may start a copy of it placed elsewhere).
inline run_result run_plandor(const scratch_folder &folder, const std::vector<std::string> &arguments,
                              bool private_temp_folder = false, const char *exe = nullptr)
{
    if (exe == nullptr)
        exe = PLANDOR_EXE;
    run_result result;
    std::string out_path = folder.file("stdout.txt");
    std::string err_path = folder.file("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());

    std::vector<std::string> env_text = {"PLANDOR_HOME=" + folder.path() + "/"};
    if (private_temp_folder)
        env_text.push_back("TMPDIR=" + folder.path());
    for (char **e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        if (entry.rfind("PLANDOR_HOME=", 0) != 0 && (!private_temp_folder || entry.rfind("TMPDIR=", 0) != 0))
            env_text.push_back(entry);
    }
    std::vector<char *> env;
    for (std::string &e : env_text)
        env.push_back(&e[0]);
    env.push_back(nullptr);
    std::vector<std::string> argv_text = {exe};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &a : argv_text)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    pid_t pid = 0;
    int spawned = posix_spawn(&pid, exe, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    read_text_file(out_path, result.out);
    read_text_file(err_path, result.err);
    return result;
}

#endif
