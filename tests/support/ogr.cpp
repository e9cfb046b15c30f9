// Test support: starting GDAL's command-line readers (see ogr.h).
#include "support/ogr.h"

#include <sstream>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a child program with posix_spawnp, gathers its stdout and stderr through one pipe and
// turns its wait status into a single number. The two GDAL wrappers put a program name in front of
// the arguments and go through that same call, and the availability check is one such call whose
// answer is kept. The CSV and WKT parsers start no program and work only on the text they are
// given.
extern char **environ;

namespace {

// Reads fd to its end into output.
void drain(int fd, std::string &output)
{
    char buffer[4096];
    for (;;) {
        // A read may return less than the buffer holds, so only 0 counts as the end, which a pipe
        // gives once all its write ends are closed. EINTR is retried.
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
}

}  // namespace

int run_capture(const std::vector<std::string> &argv, std::string &output)
{
    output.clear();
    if (argv.empty()) {
        output = "no program given";
        return -1;
    }
    int pipe_fds[2];
    // O_CLOEXEC keeps the pipe's own descriptors out of the started program. The dup2 actions
    // below give it copies as 1 and 2, which do not carry the flag.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        output = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With stdin on /dev/null, a program that reads input gets end of file at once instead of
    // waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);

    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before drain, or read would wait forever for an end
    // that cannot come.
    close(pipe_fds[1]);
    // posix_spawnp returns the error number itself, so the message uses rc and not errno.
    if (rc != 0) {
        close(pipe_fds[0]);
        output = "cannot start " + argv[0] + ": " + std::strerror(rc);
        return -1;
    }
    // Drain before waitpid: a child that writes more than the pipe holds blocks until someone
    // reads, and would then never exit.
    drain(pipe_fds[0], output);
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

bool ogr_available()
{
    static const bool available = [] {
        std::string output;
        return run_capture({"ogrinfo", "--version"}, output) == 0;
    }();
    return available;
}

int run_ogrinfo(const std::vector<std::string> &args, std::string &output)
{
    std::vector<std::string> argv{"ogrinfo"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_capture(argv, output);
}

int run_ogr2ogr(const std::vector<std::string> &args, std::string &output)
{
    std::vector<std::string> argv{"ogr2ogr"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_capture(argv, output);
}

std::vector<std::string> csv_fields(const std::string &line)
{
    // Starting with one field makes "a," give two fields and an empty line give one empty field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            // The doubled quote is tested before the closing one: "a ""b""",c gives a "b" and then
            // c.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<double> wkt_xy(const std::string &wkt)
{
    std::vector<double> xy;
    size_t open = wkt.find('(');
    if (open == std::string::npos)
        return xy;
    std::string body = wkt.substr(open);
    for (char &c : body)
        if (c == ',' || c == ')' || c == '(')
            c = ' ';
    // The Z mark stands before the bracket, so it is sought in wkt and not in body.
    bool has_z = wkt.find(" Z ") != std::string::npos || wkt.find(" Z(") != std::string::npos;
    std::istringstream in(body);
    double v;
    int k = 0;
    while (in >> v) {
        // With Z, "(1 2 3, 4 5 6)" keeps k = 0, 1, 3, 4 and so gives 1 2 4 5.
        if (k % (has_z ? 3 : 2) < 2)
            xy.push_back(v);
        ++k;
    }
    return xy;
}
