// Platform module, POSIX implementation: program folder from /proc/self/exe (PLANDOR_HOME overrides), the
// file system through stat/open/opendir, processes through posix_spawnp with an argument vector, the
// desktop's opener xdg-open, dlopen, and a registry in which every key is absent unless a test installs one.
#include "core/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char **environ;

namespace {

// Copies text into result (size bytes) when it fits; 1 on success, 0 (result "") otherwise.
int copy_fitting(const std::string &text, char *result, int size)
{
    if (result == nullptr || size <= 0)
        return 0;
    if (text.size() >= static_cast<size_t>(size)) {
        result[0] = '\0';
        return 0;
    }
    std::memcpy(result, text.c_str(), text.size() + 1);
    return 1;
}

// The folder text with one trailing '/'.
std::string with_separator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder;
}

// Programs released without waiting: reaped (without blocking) whenever another program starts, so that
// finished viewers do not stay as zombies.
std::vector<pid_t> released_pids;

void reap_released()
{
    for (size_t i = 0; i < released_pids.size();) {
        int status = 0;
        pid_t r = waitpid(released_pids[i], &status, WNOHANG);
        if (r == released_pids[i] || (r < 0 && errno == ECHILD))
            released_pids.erase(released_pids.begin() + static_cast<long>(i));
        else
            ++i;
    }
}

std::string document_opener = "xdg-open";  // the desktop's opener; platform_set_document_opener
platform_registry_reader registry_reader = nullptr; // installed reader; null: no registry
std::string program_path_override; // platform_set_program_path: a library's own file ("" : the program's)

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Program and folders
// ---------------------------------------------------------------------------------------------------------

int platform_program_path(char *result, int size)
{
    if (!program_path_override.empty())
        return copy_fitting(program_path_override, result, size);
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        copy_fitting("", result, size);
        return 0;
    }
    buffer[n] = '\0';
    return copy_fitting(buffer, result, size);
}

int platform_program_folder(char *result, int size)
{
    const char *home = std::getenv("PLANDOR_HOME");
    if (home != nullptr && home[0] != '\0')
        return copy_fitting(with_separator(home), result, size);
    char buffer[4096];
    if (!platform_program_path(buffer, sizeof buffer)) {
        copy_fitting("", result, size);
        return 0;
    }
    std::string path = buffer;
    size_t slash = path.rfind('/');
    return copy_fitting(slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1), result, size);
}

int platform_module_path(const void *address, char *result, int size)
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
        copy_fitting("", result, size);
        return 0;
    }
    // dladdr names the file as it was loaded: a relative name is made absolute, so that a later change of
    // the current folder does not move the library's folder.
    std::string path = info.dli_fname;
    if (path[0] != '/') {
        char real[4096];
        if (realpath(info.dli_fname, real) == nullptr) {
            copy_fitting("", result, size);
            return 0;
        }
        path = real;
    }
    return copy_fitting(path, result, size);
}

void platform_set_program_path(const char *path)
{
    program_path_override = path != nullptr ? path : "";
}

int platform_system_temp_folder(char *result, int size)
{
    const char *tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && tmp[0] != '\0' && platform_path_kind_of(tmp) == PLATFORM_PATH_FOLDER)
        return copy_fitting(with_separator(tmp), result, size);
    return copy_fitting("/tmp/", result, size);
}

int platform_current_folder(char *result, int size)
{
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        copy_fitting("", result, size);
        return 0;
    }
    return copy_fitting(with_separator(buffer), result, size);
}

// ---------------------------------------------------------------------------------------------------------
// Files and folders
// ---------------------------------------------------------------------------------------------------------

int platform_path_kind_of(const char *path)
{
    struct stat st;
    if (path == nullptr || path[0] == '\0' || stat(path, &st) != 0)
        return PLATFORM_PATH_NONE;
    return S_ISDIR(st.st_mode) ? PLATFORM_PATH_FOLDER : PLATFORM_PATH_FILE;
}

int platform_is_link(const char *path)
{
    struct stat st;
    if (path == nullptr || path[0] == '\0')
        return 0;
    std::string text = path;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return lstat(text.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? 1 : 0;
}

int platform_file_can_open(const char *path)
{
    // Only a regular file: a FIFO, a socket or a device is no drawing, font or settings file.
    return platform_is_regular_file(path, nullptr);
}

int platform_output_can_replace(const char *path)
{
    struct stat st;
    if (path == nullptr || path[0] == '\0')
        return ENOENT;
    if (stat(path, &st) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    // Not blocking: a FIFO without a reader is refused (ENXIO) instead of waiting for one.
    int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

int platform_is_regular_file(const char *path, int *reason)
{
    struct stat st;
    int why = 0;
    if (path == nullptr || path[0] == '\0')
        why = ENOENT;
    else if (stat(path, &st) != 0)
        why = errno;
    else if (S_ISDIR(st.st_mode))
        why = EISDIR;
    else if (!S_ISREG(st.st_mode))
        why = EINVAL;
    if (reason != nullptr)
        *reason = why;
    return why == 0 ? 1 : 0;
}

int64_t platform_file_length(const char *path)
{
    struct stat st;
    if (path == nullptr || path[0] == '\0' || stat(path, &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int platform_make_folder(const char *path)
{
    if (mkdir(path, 0777) == 0)
        return 1;
    if (errno == EEXIST && platform_path_kind_of(path) == PLATFORM_PATH_FOLDER)
        return 0;
    return -1;
}

int platform_remove_file(const char *path)
{
    struct stat st;
    if (lstat(path, &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    return unlink(path) == 0 ? 1 : 0;
}

int platform_remove_folder(const char *path)
{
    return rmdir(path) == 0 ? 1 : 0;
}

int platform_list_folder(const char *folder, std::vector<std::string> &names, std::vector<int> *is_folder)
{
    DIR *dir = opendir(folder);
    if (dir == nullptr)
        return 0;
    std::string base = with_separator(folder);
    while (struct dirent *entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
        if (is_folder != nullptr) {
            // lstat: a link to a folder is an entry of its own, never a folder to descend into.
            struct stat st;
            std::string full = base + entry->d_name;
            is_folder->push_back(lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0);
        }
    }
    closedir(dir);
    return 1;
}

int platform_create_probe_file(const char *folder, char *result, int size)
{
    static unsigned counter = 0;
    std::string base = with_separator(folder != nullptr && folder[0] != '\0' ? folder : ".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[96];
        std::snprintf(name, sizeof name, "~plandor-probe-%ld-%u-%ld.tmp", static_cast<long>(getpid()),
                      ++counter, static_cast<long>(std::time(nullptr)) ^ (attempt * 7919L));
        std::string path = base + name;
        // O_EXCL with O_CREAT never follows a link planted under that name, nor reuses an existing file.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            if (copy_fitting(path, result, size))
                return 1;
            unlink(path.c_str());
            return 0;
        }
        if (errno != EEXIST)
            return 0;
    }
    return 0;
}

int platform_find_file_nocase(const char *folder, const char *name, char *result, int size)
{
    if (folder == nullptr || name == nullptr || name[0] == '\0')
        return 0;
    std::string base = folder[0] != '\0' ? with_separator(folder) : std::string();
    std::string exact = base + name;
    if (platform_path_kind_of(exact.c_str()) != PLATFORM_PATH_NONE)
        return copy_fitting(exact, result, size);
    DIR *dir = opendir(folder[0] != '\0' ? folder : ".");
    if (dir == nullptr)
        return 0;
    std::string found;
    while (struct dirent *entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    if (found.empty())
        return 0;
    return copy_fitting(base + found, result, size);
}

// Copies everything of in into out (both at their starts). 0 or an errno value. The kernel does it when it can:
// a clone shares the blocks on file systems that have them (a copy of a 200 MB drawing costs nothing), and
// copy_file_range copies without the data passing through this process; read and write otherwise.
static int copy_descriptor(int in, int out)
{
#ifdef __linux__
    if (ioctl(out, FICLONE, in) == 0)
        return 0;
    for (;;) {
        ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0)
            return 0;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF) {
            break; // not between these files: the plain copy goes on from where the kernel left off
        }
        return errno;
    }
#endif
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : ENOSPC;
            done += w;
        }
    }
}

// Opens a copy's source (never a folder): 0 with the descriptor and its status, else a system error number.
static int open_copy_source(const char *source, int *fd, struct stat *st)
{
    int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno != 0 ? errno : EIO;
    if (fstat(in, st) != 0) {
        int e = errno != 0 ? errno : EIO;
        close(in);
        return e;
    }
    if (S_ISDIR(st->st_mode)) {
        close(in);
        return EISDIR;
    }
    *fd = in;
    return 0;
}

struct platform_copy_job {
    int in;
    int out;
    bool kernel; // copy_file_range still works between the two
};

int platform_copy_begin(const char *source, const char *destination, platform_copy_job **job, int64_t *length)
{
    *job = nullptr;
    int in = -1;
    struct stat st;
    if (int error = open_copy_source(source, &in, &st))
        return error;
    int out = open(destination, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        int e = errno;
        close(in);
        return e != 0 ? e : EIO;
    }
#ifdef __linux__
    // The copy's blocks reserved at once (the size still grows as the bytes come): writing into them costs
    // the file system a quarter less than allocating them page by page. Where it cannot, the copy does without.
    if (st.st_size > 0)
        (void)fallocate(out, FALLOC_FL_KEEP_SIZE, 0, st.st_size);
#endif
    *job = new platform_copy_job{in, out, true};
    *length = static_cast<int64_t>(st.st_size);
    return 0;
}

int64_t platform_copy_step(platform_copy_job *job, int64_t max_bytes)
{
#ifdef __linux__
    while (job->kernel) {
        ssize_t n = copy_file_range(job->in, nullptr, job->out, nullptr, static_cast<size_t>(max_bytes), 0);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF) {
            job->kernel = false; // not between these files: read and write from where the kernel left off
            break;
        }
        return -errno;
    }
#endif
    char buffer[1 << 16];
    ssize_t n;
    do
        n = read(job->in, buffer, static_cast<size_t>(std::min<int64_t>(max_bytes, sizeof buffer)));
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return n < 0 ? -errno : 0;
    for (ssize_t done = 0; done < n;) {
        ssize_t w = write(job->out, buffer + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return w < 0 ? -errno : -ENOSPC;
        done += w;
    }
    return n;
}

int platform_copy_end(platform_copy_job *job)
{
    if (job == nullptr)
        return 0;
    close(job->in);
    int error = close(job->out) != 0 ? errno : 0;
    delete job;
    return error;
}

struct platform_positional_file {
    int descriptor;
};

platform_positional_file *platform_open_positional(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    return new platform_positional_file{descriptor};
}

int64_t platform_read_at(platform_positional_file *file, int64_t offset, void *destination, std::size_t size)
{
    if (file == nullptr || offset < 0)
        return -1;
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = pread(file->descriptor, static_cast<char *>(destination) + done, size - done,
                            static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break; // the end of the file
        done += static_cast<std::size_t>(got);
    }
    return static_cast<int64_t>(done);
}

void platform_close_positional(platform_positional_file *file)
{
    if (file == nullptr)
        return;
    close(file->descriptor);
    delete file;
}

int platform_link_file(const char *existing, const char *link_path)
{
    if (existing == nullptr || link_path == nullptr)
        return EINVAL;
    return link(existing, link_path) == 0 ? 0 : (errno != 0 ? errno : EIO);
}

int platform_copy_file(const char *source, const char *destination)
{
    int in = -1;
    struct stat st;
    if (int error = open_copy_source(source, &in, &st))
        return error;
    // Written beside the destination under a new name and renamed over it at the end, so a failed copy
    // never leaves a truncated destination in place of the old one.
    std::string temp = std::string(destination) + ".~copy" + std::to_string(static_cast<long>(getpid()));
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        int e = errno;
        close(in);
        return e != 0 ? e : EIO;
    }
    int error = copy_descriptor(in, out);
    close(in);
    if (close(out) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temp.c_str(), destination) != 0)
        error = errno;
    if (error != 0)
        unlink(temp.c_str());
    return error;
}

int platform_is_cdrom_root(const char *root)
{
    return 0;
}

std::string platform_error_text(int error_number)
{
    const char *text = std::strerror(error_number);
    return text != nullptr ? text : "Unknown error";
}

std::string platform_errno_text(int errno_value)
{
    return platform_error_text(errno_value);
}

int platform_last_errno()
{
    return errno;
}

std::FILE *platform_fopen(const char *path, const char *mode)
{
    if (path == nullptr || mode == nullptr || path[0] == '\0')
        return nullptr;
    return std::fopen(path, mode);
}

// ---------------------------------------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------------------------------------

int64_t platform_steady_milliseconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int platform_local_time_text(char *result, int size)
{
    static const char days[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    struct tm t;
    if (localtime_r(&now, &t) == nullptr || t.tm_wday < 0 || t.tm_wday > 6 || t.tm_mon < 0 || t.tm_mon > 11)
    {
        copy_fitting("", result, size);
        return 0;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[t.tm_wday], months[t.tm_mon],
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
    return copy_fitting(buffer, result, size);
}

// ---------------------------------------------------------------------------------------------------------
// Processes, the desktop's opener, dynamic libraries
// ---------------------------------------------------------------------------------------------------------

int platform_start_program(const std::vector<std::string> &argv, const char *working_folder,
                           platform_process *process, int *error_number)
{
    int dummy_error = 0;
    if (error_number == nullptr)
        error_number = &dummy_error;
    *error_number = 0;
    if (process != nullptr) {
        process->id = 0;
        process->handle = nullptr;
    }
    if (argv.empty() || argv[0].empty()) {
        *error_number = ENOENT;
        return 0;
    }
    reap_released();

    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Only the standard handles go to the new program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    if (working_folder != nullptr && working_folder[0] != '\0')
        posix_spawn_file_actions_addchdir_np(&actions, working_folder);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        *error_number = rc;
        return 0;
    }
    if (process != nullptr)
        process->id = pid;
    else
        released_pids.push_back(pid);
    return 1;
}

int platform_wait_program(platform_process *process, int *exit_code)
{
    if (exit_code != nullptr)
        *exit_code = -1;
    if (process == nullptr || process->id <= 0)
        return 0;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(static_cast<pid_t>(process->id), &status, 0);
    } while (r < 0 && errno == EINTR);
    process->id = 0;
    if (r < 0)
        return 0;
    if (exit_code != nullptr)
        *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return 1;
}

void platform_release_program(platform_process *process)
{
    if (process == nullptr || process->id <= 0)
        return;
    released_pids.push_back(static_cast<pid_t>(process->id));
    process->id = 0;
    reap_released();
}

void platform_set_document_opener(const char *program)
{
    document_opener = program != nullptr && program[0] != '\0' ? program : "xdg-open";
}

int platform_open_document(void *owner, const char *document, const char *arguments, const char *working_folder)
{
    if (document == nullptr || document[0] == '\0')
        return PLATFORM_SHELL_FILE_NOT_FOUND;
    int kind = platform_path_kind_of(document);
    if (kind == PLATFORM_PATH_NONE) {
        // The shell's two codes: the folder is missing, or only the file.
        std::string folder = document;
        size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);
        return platform_path_kind_of(folder.c_str()) == PLATFORM_PATH_FOLDER ? PLATFORM_SHELL_FILE_NOT_FOUND
                                                                              : PLATFORM_SHELL_PATH_NOT_FOUND;
    }
    if (access(document, R_OK) != 0)
        return PLATFORM_SHELL_ACCESS_DENIED;
    // xdg-open takes the document alone; further arguments have no place on its command line. A name that
    // begins with '-' goes in as "./-..." so that it can never be read as an option.
    std::string name = document[0] == '-' ? std::string("./") + document : std::string(document);
    std::vector<std::string> argv = {document_opener, name};
    platform_process process;
    int error = 0;
    if (!platform_start_program(argv, working_folder, &process, &error))
        return error == ENOMEM ? PLATFORM_SHELL_OUT_OF_MEMORY : PLATFORM_SHELL_NO_ASSOCIATION;
    // xdg-open hands the document over and ends; when it ends soon, its exit code tells whether an
    // application took it (0), the file is missing (2) or no application is set up (3, 4). An opener that
    // keeps running is taken as a success, as the shell does once the program has started.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        pid_t r = waitpid(static_cast<pid_t>(process.id), &status, WNOHANG);
        if (r == static_cast<pid_t>(process.id)) {
            if (!WIFEXITED(status))
                return PLATFORM_SHELL_NO_ASSOCIATION;
            switch (WEXITSTATUS(status)) {
            case 0:
                return PLATFORM_SHELL_OK;
            case 2:
                return PLATFORM_SHELL_FILE_NOT_FOUND;
            default:
                return PLATFORM_SHELL_NO_ASSOCIATION;
            }
        }
        if (r < 0 && errno != EINTR)
            return PLATFORM_SHELL_OK;
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    platform_release_program(&process);
    return PLATFORM_SHELL_OK;
}

void *platform_load_library(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void *platform_find_symbol(void *library, const char *name)
{
    if (library == nullptr || name == nullptr)
        return nullptr;
    return dlsym(library, name);
}

void platform_free_library(void *library)
{
    if (library != nullptr)
        dlclose(library);
}

int platform_dialog_folder(void *dialog, char *result, int size)
{
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------------------------------

void platform_set_registry_reader(platform_registry_reader reader)
{
    registry_reader = reader;
}

int platform_registry_read_default(int root, const char *subkey, int *value_type, char *result, int size)
{
    if (result != nullptr && size > 0)
        result[0] = '\0';
    if (value_type != nullptr)
        *value_type = 0;
    if (registry_reader == nullptr)
        return -1;
    int rc = registry_reader(root, subkey, value_type, result, size);
    if (result != nullptr && size > 0)
        result[size - 1] = '\0';
    return rc;
}

// ---------------------------------------------------------------------------------------------------------
// The process, private folders, interruption
// ---------------------------------------------------------------------------------------------------------

int64_t platform_process_id()
{
    return static_cast<int64_t>(getpid());
}

int platform_process_exists(int64_t id)
{
    if (id <= 0 || id != static_cast<int64_t>(static_cast<pid_t>(id)))
        return 0;
    return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM ? 1 : 0;
}

int platform_folder_is_private(const char *path)
{
    struct stat st;
    if (path == nullptr || path[0] == '\0')
        return 0;
    std::string text = path;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    if (lstat(text.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    return st.st_uid == geteuid() && (st.st_mode & 077) == 0 ? 1 : 0;
}

namespace {

// The raw directory entry of getdents64.
struct linux_dirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Removes every entry of the open folder; subfolders (depth levels deep at most) emptied and removed.
void remove_entries(int folder_fd, int depth)
{
    char buffer[4096];
    for (;;) {
        long n = syscall(SYS_getdents64, folder_fd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (long offset = 0; offset < n;) {
            linux_dirent64 *entry = reinterpret_cast<linux_dirent64 *>(buffer + offset);
            offset += entry->d_reclen;
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (unlinkat(folder_fd, name, 0) == 0)
                continue;
            if (depth > 0) {
                int sub = openat(folder_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) {
                    remove_entries(sub, depth - 1);
                    close(sub);
                }
                unlinkat(folder_fd, name, AT_REMOVEDIR);
            }
        }
        // The listing goes on from where the kernel left it.
    }
}

void (*interrupt_handler)() = nullptr;

void on_interrupt_signal(int signal_number)
{
    void (*handler)() = interrupt_handler;
    interrupt_handler = nullptr;
    if (handler != nullptr)
        handler();
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    raise(signal_number);
}

} // namespace

int platform_remove_folder_tree(const char *folder)
{
    if (folder == nullptr || folder[0] == '\0')
        return 0;
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    remove_entries(fd, 2);
    close(fd);
    return rmdir(folder) == 0 ? 1 : 0;
}

void platform_on_interrupt(void (*handler)())
{
    interrupt_handler = handler;
    struct sigaction action = {};
    action.sa_handler = on_interrupt_signal;
    sigemptyset(&action.sa_mask);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int signal_number : signals) {
        struct sigaction old = {};
        // A signal the caller ignores (nohup, a background job) stays ignored.
        if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(signal_number, &action, nullptr);
    }
}
