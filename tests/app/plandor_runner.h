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

// The environment of a run: PLANDOR_HOME (and with private_temp_folder TMPDIR) is the folder, the rest is ours.
inline std::vector<std::string> plandor_environment(const scratch_folder &folder, bool private_temp_folder)
{
    std::vector<std::string> env_text = {"PLANDOR_HOME=" + folder.path() + "/"};
    if (private_temp_folder)
        env_text.push_back("TMPDIR=" + folder.path());
    for (char **e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        if (entry.rfind("PLANDOR_HOME=", 0) != 0 && (!private_temp_folder || entry.rfind("TMPDIR=", 0) != 0))
            env_text.push_back(entry);
    }
    return env_text;
}

// The program name followed by the arguments.
inline std::vector<std::string> plandor_argv(const char *exe, const std::vector<std::string> &arguments)
{
    std::vector<std::string> argv_text = {exe};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    return argv_text;
}

// The null-terminated pointer array of texts that outlive it, for execve and posix_spawn.
inline std::vector<char *> c_string_array(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (std::string &t : texts)
        pointers.push_back(&t[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// Starts plandor (PLANDOR_EXE when exe is null) in the folder without waiting: standard input empty, standard
// output to out_path, standard error to err_path, or to out_path as well when err_path is empty. The process
// id, or -1 when it could not start.
inline pid_t spawn_plandor(const scratch_folder &folder, const std::vector<std::string> &arguments,
                           bool private_temp_folder, const char *exe, const std::string &out_path,
                           const std::string &err_path)
{
    if (exe == nullptr)
        exe = PLANDOR_EXE;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err_path.empty())
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    std::vector<std::string> env_text = plandor_environment(folder, private_temp_folder);
    std::vector<std::string> argv_text = plandor_argv(exe, arguments);
    std::vector<char *> env = c_string_array(env_text);
    std::vector<char *> argv = c_string_array(argv_text);
    pid_t pid = -1;
    if (posix_spawn(&pid, exe, &actions, nullptr, argv.data(), env.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// exe: the program to start, PLANDOR_EXE when null (a test may start a copy of it placed elsewhere).
inline run_result run_plandor(const scratch_folder &folder, const std::vector<std::string> &arguments,
                              bool private_temp_folder = false, const char *exe = nullptr)
{
    run_result result;
    std::string out_path = folder.file("stdout.txt");
    std::string err_path = folder.file("stderr.txt");
    pid_t pid = spawn_plandor(folder, arguments, private_temp_folder, exe, out_path, err_path);
    if (pid < 0)
        return result;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    read_text_file(out_path, result.out);
    read_text_file(err_path, result.err);
    return result;
}

#endif
