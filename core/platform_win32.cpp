// Platform module, Windows implementation: the program file from GetModuleFileName (PLANDOR_HOME overrides),
// the file system through the ANSI file functions, processes through CreateProcess with the program as the
// application name and a command line quoted by the argv rules, the shell's default verb, LoadLibrary, and
// the registry's HKEY_CLASSES_ROOT default values.
#include "core/platform.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/launch.h"

namespace {

// Copies all or nothing: the text and its NUL must both fit, so a text of 4 characters needs size
// 5. When it does not fit, the result becomes an empty string and 0 comes back, so a caller never
// gets a shortened path. Other functions pass "" to clear the result before they report a failure.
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

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

// An empty folder stays empty, so that a name appended to it remains relative and does not turn
// into a path from the root of the drive.
std::string with_separator(std::string folder)
{
    if (!folder.empty() && !is_separator(folder.back()))
        folder.push_back('\\');
    return folder;
}

std::string document_opener;                          // empty: the shell
platform_registry_reader registry_reader = nullptr;   // installed reader; null: the system registry

// Any number other than the two listed roots ends at HKEY_CLASSES_ROOT.
HKEY root_key(int root)
{
    switch (root) {
    case PLATFORM_HKEY_CURRENT_USER:
        return HKEY_CURRENT_USER;
    case PLATFORM_HKEY_LOCAL_MACHINE:
        return HKEY_LOCAL_MACHINE;
    default:
        return HKEY_CLASSES_ROOT;
    }
}

// The system registry: the default value of root\subkey.
int system_registry_reader(int root, const char *subkey, int *value_type, char *result, int size)
{
    HKEY key = nullptr;
    // The return value has three levels: -1 when the key cannot be opened, 0 when it opens but
    // yields no usable text, 1 when text was read.
    if (RegOpenKeyExA(root_key(root), subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return -1;
    DWORD type = 0;
    // One byte is held back for the NUL added below: with size 256 at most 255 bytes are
    // requested. A longer value makes the query fail, which ends in the 0 branch with an empty
    // result and no partial text.
    DWORD bytes = static_cast<DWORD>(size > 1 ? size - 1 : 0);
    LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(result), &bytes);
    RegCloseKey(key);
    // A REG_EXPAND_SZ value is handed over with its %NAME% parts unexpanded; value_type tells the
    // caller which of the two kinds it got.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        result[0] = '\0';
        return 0;
    }
    // The stored value need not end with a NUL.
    result[bytes < static_cast<DWORD>(size) ? bytes : static_cast<DWORD>(size - 1)] = '\0';
    *value_type = static_cast<int>(type);
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Program and folders
// ---------------------------------------------------------------------------------------------------------

namespace {
std::string program_path_override; // platform_set_program_path: a library's own file ("" : the program's)
}

// An override set by platform_set_program_path wins over the path of the running executable.
// Returns 1 on success, and 0 when the path is unknown or does not fit.
int platform_program_path(char *result, int size)
{
    if (!program_path_override.empty())
        return copy_fitting(program_path_override, result, size);
    char buffer[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A count equal to MAX_PATH means that the path was cut off, so it is treated as a failure.
    // The buffer has one element more than the limit passed in, which keeps the write to buffer[n]
    // in range.
    if (n == 0 || n >= MAX_PATH) {
        copy_fitting("", result, size);
        return 0;
    }
    buffer[n] = '\0';
    return copy_fitting(buffer, result, size);
}

// The result ends with a separator, so a file name can be appended directly. A non-empty
// PLANDOR_HOME is taken without checking that the folder exists; otherwise the program path is cut
// after its last separator, and "C:\Tools\app.exe" gives "C:\Tools\".
int platform_program_folder(char *result, int size)
{
    const char *home = std::getenv("PLANDOR_HOME");
    if (home != nullptr && home[0] != '\0')
        return copy_fitting(with_separator(home), result, size);
    char buffer[MAX_PATH + 1];
    if (!platform_program_path(buffer, sizeof buffer)) {
        copy_fitting("", result, size);
        return 0;
    }
    std::string path = buffer;
    size_t slash = path.find_last_of("\\/");
    // An override may be a bare file name; with no separator to cut at, the folder is the current
    // one.
    return copy_fitting(slash == std::string::npos ? std::string(".\\") : path.substr(0, slash + 1), result, size);
}

// Finds the file of the module that contains the address. The lookup leaves the module's reference
// count alone, so there is nothing to free afterwards. If it fails, n is still 0 and the check
// below handles both kinds of failure.
int platform_module_path(const void *address, char *result, int size)
{
    HMODULE module = nullptr;
    char buffer[MAX_PATH + 1];
    DWORD n = 0;
    if (address != nullptr &&
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(address), &module))
        n = GetModuleFileNameA(module, buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        copy_fitting("", result, size);
        return 0;
    }
    buffer[n] = '\0';
    return copy_fitting(buffer, result, size);
}

// Null and "" both remove the override. The change also reaches platform_program_folder, unless
// PLANDOR_HOME is set.
void platform_set_program_path(const char *path)
{
    program_path_override = path != nullptr ? path : "";
}

int platform_system_temp_folder(char *result, int size)
{
    char buffer[MAX_PATH + 1];
    DWORD n = GetTempPathA(MAX_PATH, buffer);
    // When the buffer is too small the call returns the size it needs, not a count of characters
    // written, so large values must be rejected before n is used as an index.
    if (n == 0 || n >= MAX_PATH) {
        copy_fitting("", result, size);
        return 0;
    }
    buffer[n] = '\0';
    return copy_fitting(with_separator(buffer), result, size);
}

int platform_current_folder(char *result, int size)
{
    char buffer[MAX_PATH + 1];
    DWORD n = GetCurrentDirectoryA(MAX_PATH, buffer);
    if (n == 0 || n >= MAX_PATH) {
        copy_fitting("", result, size);
        return 0;
    }
    buffer[n] = '\0';
    // The system returns a drive root as "C:\" but other folders without a final separator;
    // with_separator makes both forms alike.
    return copy_fitting(with_separator(buffer), result, size);
}

// ---------------------------------------------------------------------------------------------------------
// Files and folders
// ---------------------------------------------------------------------------------------------------------

int platform_path_kind_of(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return PLATFORM_PATH_NONE;
    DWORD attributes = GetFileAttributesA(path);
    // Any failed query counts as "none", also one refused for lack of access, so this answer does
    // not prove that the name is free.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PLATFORM_PATH_NONE;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PLATFORM_PATH_FOLDER : PLATFORM_PATH_FILE;
}

int platform_is_link(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return 0;
    std::string text = path;
    // Trailing separators go, but three characters are kept so that a drive root stays "C:\". For
    // example "C:\a\" becomes "C:\a".
    while (text.size() > 3 && is_separator(text.back()))
        text.pop_back();
    DWORD attributes = GetFileAttributesA(text.c_str());
    // The reparse attribute is set for junctions as well as symbolic links, and the attributes are
    // those of the link, not of its target.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? 1 : 0;
}

int platform_file_can_open(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return 0;
    // No access rights and no sharing: succeeds for any existing file, also one that another program has
    // open; fails for folders.
    HANDLE file = CreateFileA(path, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? 1 : 0;
    CloseHandle(file);
    return 1;
}

// Returns 0 when nothing stands in the way, otherwise an errno code, which belongs to
// platform_errno_text and not to platform_error_text. A path whose attributes cannot be read gives
// 0, since there is no known file to replace.
int platform_output_can_replace(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return ENOENT;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return 0;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EISDIR;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return EACCES;
    // OPEN_EXISTING neither creates nor empties the file, so the trial leaves its contents as they
    // were. Whatever makes the open fail, another program's lock included, is reported as EACCES.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return EACCES;
    CloseHandle(file);
    return 0;
}

// The reason, if wanted, is written in both cases: 0 for a regular file, otherwise an errno code.
int platform_is_regular_file(const char *path, int *reason)
{
    int why = 0;
    DWORD attributes = path != nullptr && path[0] ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES)
        why = ENOENT;
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        why = EISDIR;
    else if (attributes & FILE_ATTRIBUTE_DEVICE)
        why = EINVAL;
    if (reason != nullptr)
        *reason = why;
    return why == 0 ? 1 : 0;
}

int64_t platform_file_length(const char *path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path == nullptr || !GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    // The high half must be widened before the shift, because a 32-bit value cannot be shifted by
    // 32. With high 1 and low 5 the length is 4294967301.
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Returns 1 for a folder created now, 0 for one that was already there, and -1 for a failure,
// which includes a file of the same name. A caller that cleans up can thus remove only what it
// made.
int platform_make_folder(const char *path)
{
    if (CreateDirectoryA(path, nullptr))
        return 1;
    // The error code is read first, because the attribute query on the right may replace it.
    if (GetLastError() == ERROR_ALREADY_EXISTS && platform_path_kind_of(path) == PLATFORM_PATH_FOLDER)
        return 0;
    return -1;
}

int platform_remove_file(const char *path)
{
    return DeleteFileA(path) ? 1 : 0;
}

int platform_remove_folder(const char *path)
{
    return RemoveDirectoryA(path) ? 1 : 0;
}

// Entries are appended and the vectors are not cleared. For names[i] and is_folder[i] to match,
// both must have the same length on entry. The folder pointer must not be null.
int platform_list_folder(const char *folder, std::vector<std::string> &names, std::vector<int> *is_folder)
{
    std::string pattern = with_separator(folder) + "*.*";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    // "File not found" means that the folder could be searched but holds no entry at all, as with
    // an empty drive root, which has no "." or "..". That is a successful, empty listing.
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 0;
    do {
        if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0)
            continue;
        names.emplace_back(data.cFileName);
        if (is_folder != nullptr)
            is_folder->push_back((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return 1;
}

// Tests whether a folder accepts new files by creating an empty one. On success the file stays on
// disk, closed, and its path is in result; deleting it is up to the caller.
int platform_create_probe_file(const char *folder, char *result, int size)
{
    static unsigned counter = 0;
    std::string base = with_separator(folder != nullptr && folder[0] != '\0' ? folder : ".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[96];
        std::snprintf(name, sizeof name, "~plandor-probe-%lu-%u-%lu.tmp",
                      static_cast<unsigned long>(GetCurrentProcessId()), ++counter,
                      static_cast<unsigned long>(GetTickCount()) ^ (attempt * 7919UL));
        std::string path = base + name;
        // CREATE_NEW fails on any existing name, a link included: no file but our own is ever opened.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            if (copy_fitting(path, result, size))
                return 1;
            // Without the path the caller could not delete the file, so it is removed here when
            // the result buffer is too small.
            DeleteFileA(path.c_str());
            return 0;
        }
        DWORD error = GetLastError();
        // Only a name already in use is worth another attempt, up to 100 of them. Any other error,
        // such as a folder that denies writing, would come back each time and ends the probe at
        // once.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return 0;
    }
    return 0;
}

int platform_find_file_nocase(const char *folder, const char *name, char *result, int size)
{
    if (folder == nullptr || name == nullptr || name[0] == '\0')
        return 0;
    std::string base = folder[0] != '\0' ? with_separator(folder) : std::string();
    std::string path = base + name;
    // A wildcard would make the lookup match other files.
    if (std::strpbrk(name, "*?") != nullptr)
        return 0;
    // The file system ignores letter case; the stored spelling comes from the folder listing.
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(find);
    // The folder keeps the caller's spelling and only the last part is corrected: "C:\Data" with
    // "readme.TXT" gives "C:\Data\ReadMe.txt" if that is how it is stored. Folders are matched as
    // well as files.
    return copy_fitting(base + data.cFileName, result, size);
}

// State of a copy made in portions: platform_copy_begin creates it, platform_copy_step is called
// until it returns 0 or less, and platform_copy_end releases it. The job owns both handles, and
// its 65536-byte buffer is reused by each step.
struct platform_copy_job {
    HANDLE in;
    HANDLE out;
    char buffer[1 << 16];
};

// Returns 0 or a Windows error code. On failure the job stays null, length is not set and no
// handle remains open. An existing destination is refused by CREATE_NEW, unlike in
// platform_copy_file.
int platform_copy_begin(const char *source, const char *destination, platform_copy_job **job, int64_t *length)
{
    *job = nullptr;
    HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // A failure must never look like the success value 0, so a missing error code is replaced
        // by a general one.
        return error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(in, &size)) {
        // The code is saved before CloseHandle, which may overwrite it.
        DWORD error = GetLastError();
        CloseHandle(in);
        return error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE;
    }
    // Readers open the copy while it is written: they may share it.
    HANDLE out = CreateFileA(destination, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        CloseHandle(in);
        return error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE;
    }
    *job = new platform_copy_job;
    (*job)->in = in;
    (*job)->out = out;
    *length = static_cast<int64_t>(size.QuadPart);
    return 0;
}

// Returns the number of bytes copied, 0 at the end of the source, or a Windows error code negated.
// max_bytes must be positive, since a request for 0 bytes would look like the end. A request for
// 1000000 bytes is cut to the 65536 of the buffer, so progress must be counted from the return
// value.
int64_t platform_copy_step(platform_copy_job *job, int64_t max_bytes)
{
    char *buffer = job->buffer;
    DWORD want = static_cast<DWORD>(max_bytes < static_cast<int64_t>(sizeof job->buffer) ? max_bytes
                                                                                         : sizeof job->buffer);
    DWORD got = 0;
    if (!ReadFile(job->in, buffer, want, &got, nullptr)) {
        DWORD error = GetLastError();
        return -static_cast<int64_t>(error != 0 ? error : ERROR_GEN_FAILURE);
    }
    // One write may take less than it was given, so the rest is offered again. A write that takes
    // nothing counts as an error, otherwise the loop would not end.
    for (DWORD done = 0; done < got;) {
        DWORD wrote = 0;
        if (!WriteFile(job->out, buffer + done, got - done, &wrote, nullptr) || wrote == 0) {
            DWORD error = GetLastError();
            return -static_cast<int64_t>(error != 0 ? error : ERROR_DISK_FULL);
        }
        done += wrote;
    }
    return got;
}

// Needed after a failed or abandoned copy too, as it frees the job and both handles. It leaves a
// partial destination on disk. The result of closing the output is reported, because a write error
// can surface that late.
int platform_copy_end(platform_copy_job *job)
{
    if (job == nullptr)
        return 0;
    CloseHandle(job->in);
    int error = CloseHandle(job->out) ? 0 : static_cast<int>(GetLastError());
    delete job;
    return error;
}

// A handle of its own: ReadFile at an offset moves the file pointer of a synchronous handle, which the C
// library's stream of the same file relies on.
struct platform_positional_file {
    HANDLE handle;
};

platform_positional_file *platform_open_positional(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    // Full sharing lets others read, write, rename or delete the file while this handle is open.
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return new platform_positional_file{handle};
}

// Returns the bytes read, which are fewer than size only when the file ends first, or -1 on an
// error even if earlier rounds had read something. An offset past the end gives 0.
int64_t platform_read_at(platform_positional_file *file, int64_t offset, void *destination, std::size_t size)
{
    if (file == nullptr || offset < 0)
        return -1;
    std::size_t done = 0;
    while (done < size) {
        const uint64_t at = static_cast<uint64_t>(offset) + done;
        // The 64-bit position travels in two halves: 0x100000010 becomes Offset 0x10 and
        // OffsetHigh 1.
        OVERLAPPED where = {};
        where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        const std::size_t left = size - done;
        // ReadFile takes a 32-bit count, so a request is limited to 1 GiB and the loop gathers
        // larger ones.
        const DWORD want = left > (std::size_t(1) << 30) ? DWORD(1) << 30 : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(file->handle, static_cast<char *>(destination) + done, want, &got, &where)) {
            // With an explicit offset, the end of the file arrives as this error and not as a
            // successful read of 0 bytes.
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return static_cast<int64_t>(done);
}

void platform_close_positional(platform_positional_file *file)
{
    if (file == nullptr)
        return;
    CloseHandle(file->handle);
    delete file;
}

// Makes a hard link, which works only within one volume; a caller has to expect an error code
// otherwise. CreateHardLinkA takes the new name first, the reverse of the order here.
int platform_link_file(const char *existing, const char *link_path)
{
    if (existing == nullptr || link_path == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (CreateHardLinkA(link_path, existing, nullptr))
        return 0;
    DWORD error = GetLastError();
    return error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE;
}

int platform_copy_file(const char *source, const char *destination)
{
    // FALSE lets the copy overwrite an existing destination.
    if (CopyFileA(source, destination, FALSE))
        return 0;
    DWORD error = GetLastError();
    return error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE;
}

int platform_is_cdrom_root(const char *root)
{
    return root != nullptr && GetDriveTypeA(root) == DRIVE_CDROM ? 1 : 0;
}

// Expects a Windows error code, as returned by the copy and link functions or stored by
// platform_start_program. The errno codes of the file checks go to platform_errno_text.
std::string platform_error_text(int error_number)
{
    char buffer[512];
    // No arguments are supplied for placeholders such as %1 in a message, so the system must be
    // told to leave them alone.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(error_number), 0, buffer, sizeof buffer, nullptr);
    std::string text = n > 0 ? std::string(buffer, n) : "Unknown error " + std::to_string(error_number);
    // System messages usually end with a full stop and a line break; without them the text can be
    // placed inside a longer sentence.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string platform_errno_text(int errno_value)
{
    const char *text = std::strerror(errno_value);
    return text != nullptr ? text : "Unknown error";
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
    // Counts from system start and does not follow changes of the clock, so it suits measuring
    // intervals and not telling the time.
    return static_cast<int64_t>(GetTickCount64());
}

int platform_local_time_text(char *result, int size)
{
    static const char days[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    SYSTEMTIME t;
    GetLocalTime(&t);
    if (t.wDayOfWeek > 6 || t.wMonth < 1 || t.wMonth > 12) {
        copy_fitting("", result, size);
        return 0;
    }
    char buffer[64];
    // The layout has fixed columns and English names whatever the locale. The day is padded to a
    // width of 3, so day 5 prints as "Jan  5". With a four-digit year the text has 25 characters
    // including its newline, and result needs size 26.
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[t.wDayOfWeek],
                  months[t.wMonth - 1], t.wDay, t.wHour, t.wMinute, t.wSecond, t.wYear);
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
    // Cleared before anything can fail, so that waiting for or releasing a program that never
    // started does nothing.
    if (process != nullptr) {
        process->id = 0;
        process->handle = nullptr;
    }
    if (argv.empty() || argv[0].empty()) {
        *error_number = ERROR_FILE_NOT_FOUND;
        return 0;
    }
    // The program goes in as the application name, so that a path with blanks can never start another
    // program ("C:\Program.exe"); a bare name is looked up as the system would look it up.
    char application[MAX_PATH + 1];
    // A name with a separator or a colon is used as the path it is. A bare one is searched for,
    // with ".exe" added if it has no extension.
    if (argv[0].find_first_of("\\/:") == std::string::npos) {
        DWORD n = SearchPathA(nullptr, argv[0].c_str(), ".exe", MAX_PATH, application, nullptr);
        if (n == 0 || n >= MAX_PATH) {
            *error_number = ERROR_FILE_NOT_FOUND;
            return 0;
        }
    } else if (!copy_fitting(argv[0], application, sizeof application)) {
        *error_number = ERROR_FILENAME_EXCED_RANGE;
        return 0;
    }
    std::string line = build_windows_command_line(argv);
    // CreateProcessA takes the command line through a non-const pointer, hence a buffer of its own
    // with the NUL added by hand.
    std::vector<char> command(line.begin(), line.end());
    command.push_back('\0');

    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    std::memset(&info, 0, sizeof info);
    if (!CreateProcessA(application, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        working_folder != nullptr && working_folder[0] != '\0' ? working_folder : nullptr,
                        &startup, &info)) {
        *error_number = static_cast<int>(GetLastError());
        return 0;
    }
    // The thread handle is not used. The process handle passes to the caller, who must give it
    // back through platform_wait_program or platform_release_program; a caller who passed no
    // process gets the handle closed here, and the program runs on.
    CloseHandle(info.hThread);
    if (process != nullptr) {
        process->id = info.dwProcessId;
        process->handle = info.hProcess;
    } else {
        CloseHandle(info.hProcess);
    }
    return 1;
}

// Blocks without a time limit and uses up the process: the handle is closed and cleared even if
// waiting failed, so a second call returns 0 and a later release does nothing. exit_code stays -1
// unless the real code was obtained.
int platform_wait_program(platform_process *process, int *exit_code)
{
    if (exit_code != nullptr)
        *exit_code = -1;
    if (process == nullptr || process->handle == nullptr)
        return 0;
    HANDLE handle = static_cast<HANDLE>(process->handle);
    DWORD code = 0;
    bool ok = WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(handle, &code);
    CloseHandle(handle);
    process->handle = nullptr;
    process->id = 0;
    if (ok && exit_code != nullptr)
        *exit_code = static_cast<int>(code);
    return ok ? 1 : 0;
}

void platform_release_program(platform_process *process)
{
    if (process == nullptr || process->handle == nullptr)
        return;
    CloseHandle(static_cast<HANDLE>(process->handle));
    process->handle = nullptr;
    process->id = 0;
}

void platform_set_document_opener(const char *program)
{
    document_opener = program != nullptr ? program : "";
}

// With an opener installed, it is run with the document as its single argument and the call blocks
// until it exits; owner and arguments play no part. Otherwise the shell's own result is returned,
// where values above 32 mean success.
int platform_open_document(void *owner, const char *document, const char *arguments, const char *working_folder)
{
    if (document == nullptr || document[0] == '\0')
        return PLATFORM_SHELL_FILE_NOT_FOUND;
    if (!document_opener.empty()) {
        platform_process process;
        int error = 0;
        if (!platform_start_program({document_opener, document}, working_folder, &process, &error))
            return PLATFORM_SHELL_NO_ASSOCIATION;
        int exit_code = -1;
        platform_wait_program(&process, &exit_code);
        // The opener's exit code is translated into the shell's terms: 0 is success, 2 is a
        // missing file, anything else counts as no association.
        return exit_code == 0 ? PLATFORM_SHELL_OK
                              : exit_code == 2 ? PLATFORM_SHELL_FILE_NOT_FOUND : PLATFORM_SHELL_NO_ASSOCIATION;
    }
    HINSTANCE result = ShellExecuteA(static_cast<HWND>(owner), nullptr, document,
                                     arguments != nullptr && arguments[0] != '\0' ? arguments : nullptr,
                                     working_folder, SW_SHOWNORMAL);
    return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}

void *platform_load_library(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    return reinterpret_cast<void *>(LoadLibraryA(path));
}

void *platform_find_symbol(void *library, const char *name)
{
    if (library == nullptr || name == nullptr)
        return nullptr;
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void platform_free_library(void *library)
{
    if (library != nullptr)
        FreeLibrary(static_cast<HMODULE>(library));
}

int platform_dialog_folder(void *dialog, char *result, int size)
{
    if (dialog == nullptr)
        return 0;
    // The buffer starts out empty, so a window that does not answer the message is recognised by
    // the check below.
    char buffer[MAX_PATH + 1] = "";
    LRESULT n = SendMessageA(static_cast<HWND>(dialog), CDM_GETFOLDERPATH, MAX_PATH,
                             reinterpret_cast<LPARAM>(buffer));
    buffer[MAX_PATH] = '\0';
    if (n <= 0 || buffer[0] == '\0')
        return 0;
    return copy_fitting(buffer, result, size);
}

// ---------------------------------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------------------------------

void platform_set_registry_reader(platform_registry_reader reader)
{
    // Null brings back the system registry.
    registry_reader = reader;
}

int platform_registry_read_default(int root, const char *subkey, int *value_type, char *result, int size)
{
    int type = 0;
    if (result == nullptr || size <= 0 || subkey == nullptr)
        return -1;
    // The result is emptied before the reader runs and terminated after it, so an installed reader
    // that writes nothing, or fills the buffer to the last byte, still leaves a valid string. The
    // type is reported as 0 unless the reader sets it.
    result[0] = '\0';
    int rc = (registry_reader != nullptr ? registry_reader : system_registry_reader)(root, subkey, &type, result, size);
    result[size - 1] = '\0';
    if (value_type != nullptr)
        *value_type = type;
    return rc;
}

// ---------------------------------------------------------------------------------------------------------
// The process, private folders, interruption
// ---------------------------------------------------------------------------------------------------------

int64_t platform_process_id()
{
    return static_cast<int64_t>(GetCurrentProcessId());
}

int platform_process_exists(int64_t id)
{
    if (id <= 0)
        return 0;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    // Being denied access shows that there is a process with this id.
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED ? 1 : 0;
    // A process object outlives its program while somebody holds a handle to it, so opening it is
    // not enough. A wait of zero length that times out means the program is still running.
    DWORD waited = WaitForSingleObject(process, 0);
    CloseHandle(process);
    return waited == WAIT_TIMEOUT ? 1 : 0;
}

int platform_folder_is_private(const char *path)
{
    // The user's own temporary folder is closed to others by its access list; what is checked here is
    // that the folder is one and not a junction or link leading elsewhere.
    DWORD attributes = path != nullptr && path[0] ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                   !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)
               ? 1
               : 0;
}

namespace {

// Removes the contents of a folder and leaves the folder itself to the caller. Failures are passed
// over, so whatever could not be deleted shows up when the caller fails to remove a folder that is
// not empty.
void remove_tree_level(const char *folder, int depth)
{
    char pattern[MAX_PATH + 4];
    if (std::snprintf(pattern, sizeof pattern, "%s\\*", folder) >= static_cast<int>(sizeof pattern))
        return;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0)
            continue;
        char path[MAX_PATH + 4];
        if (std::snprintf(path, sizeof path, "%s\\%s", folder, data.cFileName) >= static_cast<int>(sizeof path))
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A junction or link is not entered, which would delete files outside the tree; the
            // call below removes just the link.
            if (depth > 0 && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                remove_tree_level(path, depth - 1);
            RemoveDirectoryA(path);
        } else {
            DeleteFileA(path);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

void (*interrupt_handler)() = nullptr;

// The handler is taken out before it is called, so a second event does not run it again. FALSE
// passes the event on to the next handler, by default the one that ends the process.
BOOL WINAPI on_console_event(DWORD)
{
    void (*handler)() = interrupt_handler;
    interrupt_handler = nullptr;
    if (handler != nullptr)
        handler();
    return FALSE;
}

} // namespace

int platform_remove_folder_tree(const char *folder)
{
    if (folder == nullptr || folder[0] == '\0')
        return 0;
    char text[MAX_PATH + 4];
    std::snprintf(text, sizeof text, "%s", folder);
    size_t n = std::strlen(text);
    // Trailing separators are dropped because the level function adds its own; a drive root keeps
    // its three characters.
    while (n > 3 && (text[n - 1] == '\\' || text[n - 1] == '/'))
        text[--n] = '\0';
    // Depth 2 covers the folder and two levels of folders below it: "a\b\file" is deleted, while
    // "a\b\c\file" is kept. In that case c, b, a and the top folder stay too, and the result is 0.
    remove_tree_level(text, 2);
    return RemoveDirectoryA(text) ? 1 : 0;
}

void platform_on_interrupt(void (*handler)())
{
    // Stored before the registration, so that an event arriving right after it finds the handler.
    // As the handler is dropped after one event, it has to be set again to catch another.
    interrupt_handler = handler;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}
