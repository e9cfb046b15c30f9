// Test helper: records its arguments. Writes argv[0..argc-1], each followed by a NUL byte, to the file named by
// the environment variable ARGV_RECORD_FILE (through a temporary name and a rename, so that a reader never
// sees half a record), then exits with the code given in ARGV_RECORD_EXIT (0 when unset). With
// ARGV_RECORD_FDS set, one more entry "fds=<n> <n> ..." lists the open descriptors above 2 it was started with.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>

namespace {

std::string inherited_descriptors()
{
    std::string list = "fds=";
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return list + "unknown";
    int own = dirfd(dir);
    while (struct dirent *entry = readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd > 2 && fd != own)
            list += std::to_string(fd) + " ";
    }
    closedir(dir);
    return list;
}

}  // namespace

int main(int argc, char **argv)
{
    const char *want_fds = std::getenv("ARGV_RECORD_FDS");
    std::string fds = want_fds != nullptr && want_fds[0] != '\0' ? inherited_descriptors() : "";
    const char *record = std::getenv("ARGV_RECORD_FILE");
    if (record != nullptr && record[0] != '\0') {
        std::string temp = std::string(record) + ".part";
        std::FILE *file = std::fopen(temp.c_str(), "wb");
        if (file == nullptr)
            return 100;
        for (int i = 0; i < argc; ++i)
            std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, file);
        if (!fds.empty())
            std::fwrite(fds.c_str(), 1, fds.size() + 1, file);
        if (std::fclose(file) != 0 || std::rename(temp.c_str(), record) != 0)
            return 101;
    }
    const char *code = std::getenv("ARGV_RECORD_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
