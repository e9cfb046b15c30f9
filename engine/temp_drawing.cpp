// Temporary converted drawings and the version-conversion library. See temp_drawing.h.
//
// Design notes:
// - The copies live in a folder of their own, made once per process inside the temporary folder with a name
//   nobody else can predict or claim (created exclusively, then closed to other users). Two runs of the
//   program, or two users of one /tmp, never share a copy, and nobody can plant a link where a copy goes.
//   The folder's name holds the process id: it goes at exit and, where the program installs
//   temp_drawing_interrupt_cleanup (a library leaves its host's signals alone), on SIGINT or SIGTERM; a later
//   run removes the folders of processes that no longer exist (killed runs).
// - A copy is deleted before it is remade, and it is used only when the conversion or the copy produced it:
//   a failure is an error (-22), never a silent read of the previous drawing's copy.
// - The library's command line quotes both paths; a path that holds a double quote would end its quoting
//   and pass the rest as switches, so such a path is never handed to the library (the drawing is copied).
#include "engine/temp_drawing.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/launch.h"
#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/drawing.h"
#include "engine/kit_file.h"
#include "dwgkit/dwgkit.h"

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

const char translation_copy_dwg[] = "~tmppd2000text.dwg";
const char translation_copy_dxf[] = "~tmppd2000text.dxf";
const char query_copy_dwg[] = "~tmppd2000textA.dwg";
const char query_copy_dxf[] = "~tmppd2000textA.dxf";
#ifdef _WIN32
const char converter_library_name[] = "shiftlib.dll";
#else
const char converter_library_name[] = "libshiftlib.so";
#endif

char temp_drawing_path[PATH_SIZE];       // the copy opened last (translation or query)
char translated_drawing_path[PATH_SIZE]; // the user's drawing whose translation copy is open
converter_binding shiftlib_binding;      // bound only inside run_converter
dxf_group_state dxf_last_group;               // last group of dxf_read_group
char dxf_line[DXF_LINE_SIZE];            // last line of dxf_read_line

namespace {

char private_folder[PATH_SIZE]; // this process's folder of copies, "" until made

// The source of the open query copy when that copy is the drawing unchanged because no conversion library
// was there to convert it: such a copy is what a translation open would make, so it serves a translation
// as long as the source is the same file, unchanged, and still no library is there. "" otherwise.
char plain_query_source[PATH_SIZE];
int64_t plain_query_length;                         // the source's length when it was copied
std::filesystem::file_time_type plain_query_time;   // its modification time then
int last_copy_without_library;                      // convert_to_temp copied because the library was absent
// A plain copy of plain_query_source made outside the private folder (the text pass's drawing): the open
// copy is its twin while both files stay as they were. "" when none.
char plain_alias_path[PATH_SIZE];
int64_t plain_alias_length;                         // its length when it was made
std::filesystem::file_time_type plain_alias_time;   // its modification time then

// Whether the file still has the time and length it had.
bool file_unchanged(const char *path, std::filesystem::file_time_type time, int64_t length)
{
    std::error_code error;
    std::filesystem::file_time_type now = std::filesystem::last_write_time(path, error);
    return !error && now == time && platform_file_length(path) == length;
}

// Copies text into a PATH_SIZE buffer, cut on purpose.
void copy_path(char *destination, const char *source)
{
    std::snprintf(destination, PATH_SIZE, "%s", source != nullptr ? source : "");
}

// The folder the private folder goes into: the start-up temporary folder, else the system's.
std::string temporary_base_folder()
{
    char folder[PATH_SIZE] = "";
    if (temp_folder_path[0] != '\0')
        copy_path(folder, temp_folder_path);
    else
        platform_system_temp_folder(folder, PATH_SIZE);
    std::string text(folder);
    if (!text.empty() && text.back() != '/' && text.back() != '\\')
        text += PLATFORM_SEPARATOR;
    return text;
}

// Copies a DXF line into a DXF_LINE_SIZE buffer.
void copy_bounded_line(char *destination, const char *source)
{
    std::snprintf(destination, DXF_LINE_SIZE, "%s", source);
}

// Whether two paths name the same file (same text, letter case ignored, or the same file on disk).
bool same_file(const char *a, const char *b)
{
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error))
        return true;
    return drawing_name_compare(a, b) == 0;
}

// Hands a failed open's code to the run's last error.
void record_open_error(int code)
{
    if (drawing_error_hook != nullptr)
        drawing_error_hook(code);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------------------

// Forgets every path and binding; the private folder is forgotten (a new one is made on next use).
void temp_drawing_reset()
{
    unload_converter_library();
    temp_drawing_path[0] = '\0';
    translated_drawing_path[0] = '\0';
    private_folder[0] = '\0';
    plain_query_source[0] = '\0';
    plain_alias_path[0] = '\0';
    last_copy_without_library = 0;
    dxf_last_group = dxf_group_state{};
    dxf_line[0] = '\0';
}

namespace {

// The folders of copies are named PRIVATE_FOLDER_PREFIX, the process id, '.', PRIVATE_FOLDER_RANDOM letters,
// so that a later run can tell whose folder it is and whether that process still runs.
constexpr char PRIVATE_FOLDER_PREFIX[] = "plandor.";
constexpr size_t PRIVATE_FOLDER_RANDOM = 12;

// The process id of a folder name of ours; 0 when the name is not of our naming.
int64_t private_folder_owner(const std::string &name)
{
    size_t prefix = sizeof PRIVATE_FOLDER_PREFIX - 1;
    if (name.compare(0, prefix, PRIVATE_FOLDER_PREFIX) != 0)
        return 0;
    size_t dot = name.find('.', prefix);
    if (dot == std::string::npos || dot == prefix || dot - prefix > 18 || name.size() - dot - 1 != PRIVATE_FOLDER_RANDOM)
        return 0;
    int64_t id = 0;
    for (size_t i = prefix; i < dot; i++) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        id = id * 10 + (name[i] - '0');
    }
    for (size_t i = dot + 1; i < name.size(); i++)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return 0;
    return id;
}

// Removes the folders of copies that runs which no longer exist left behind (a run that was killed, or
// the machine stopped): only folders of our naming, our own and closed to others, never through a link.
void remove_abandoned_folders(const std::string &base)
{
    // Names first: a shared temporary folder can hold thousands of entries, and only ours are looked at.
    std::vector<std::string> names;
    if (!platform_list_folder(base.c_str(), names, nullptr))
        return;
    for (size_t i = 0; i < names.size(); i++) {
        int64_t owner = private_folder_owner(names[i]);
        if (owner == 0 || owner == platform_process_id() || platform_process_exists(owner))
            continue;
        std::string folder = base + names[i];
        if (platform_folder_is_private(folder.c_str())) // a folder of ours, not a link
            platform_remove_folder_tree(folder.c_str());
    }
}

} // namespace

void temp_drawing_interrupt_cleanup()
{
    if (!diagnostic_settings.trace && private_folder[0] != '\0')
        platform_remove_folder_tree(private_folder);
}

// Makes (once) and returns this process's folder of copies. 1, or 0 when no folder can be made.
int temp_drawing_folder(char *result, int size)
{
    if (private_folder[0] == '\0') {
        std::string base = temporary_base_folder();
        remove_abandoned_folders(base);
        std::random_device entropy;
        std::mt19937_64 generator((static_cast<unsigned long long>(entropy()) << 32) ^ entropy());
        const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 100 && private_folder[0] == '\0'; attempt++) {
            std::string name = PRIVATE_FOLDER_PREFIX + std::to_string(platform_process_id()) + ".";
            for (size_t i = 0; i < PRIVATE_FOLDER_RANDOM; i++)
                name += digits[generator() % (sizeof digits - 1)];
            std::string folder = base + name;
            if (folder.size() + 2 >= static_cast<size_t>(PATH_SIZE))
                return 0;
            if (platform_make_folder(folder.c_str()) != 1)
                continue; // taken by someone else (or a link): try another name
            std::error_code error;
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            if (!platform_folder_is_private(folder.c_str())) {
                platform_remove_folder(folder.c_str());
                continue;
            }
            folder += PLATFORM_SEPARATOR;
            copy_path(private_folder, folder.c_str());
            static bool exit_cleanup_registered = false;
            if (!exit_cleanup_registered) {
                exit_cleanup_registered = true;
                std::atexit(remove_temp_drawing_folder);
            }
        }
        if (private_folder[0] == '\0')
            return 0;
    }
    std::snprintf(result, static_cast<size_t>(size), "%s", private_folder);
    return 1;
}

// Deletes both copies and the private folder (when empty); nothing while tracing keeps them for inspection.
void delete_converted_drawings()
{
    if (diagnostic_settings.trace || private_folder[0] == '\0')
        return;
    const char *const names[] = {translation_copy_dwg, translation_copy_dxf, query_copy_dwg, query_copy_dxf};
    for (const char *name : names) {
        std::string path = std::string(private_folder) + name;
        if (platform_path_kind_of(path.c_str()) == PLATFORM_PATH_FILE)
            platform_remove_file(path.c_str());
    }
    std::string folder(private_folder);
    folder.pop_back();
    platform_remove_folder(folder.c_str()); // fails while other copies (the text pass's) are still there
    if (platform_path_kind_of(folder.c_str()) == PLATFORM_PATH_NONE)
        private_folder[0] = '\0';
}

// Deletes the private folder with everything in it (the text pass's copy too); kept while tracing.
// ---------------------------------------------------------------------------------------------------------
// The copy made while the toolkit indexes it
// ---------------------------------------------------------------------------------------------------------

background_copy_settings background_copy_tuning = {int64_t(8) << 20, -1, 0};

namespace {

// A copy of a large drawing costs about as much as its index; made on a thread of its own, the toolkit
// indexes the copy as its bytes arrive (kit_file_expect_growing), and the open waits for the end of both.
struct background_copy_state {
    std::mutex lock;
    std::condition_variable progress;
    platform_copy_job *job = nullptr;
    int64_t length = 0;                       // the source's length when the copy began
    std::atomic<int64_t> written{0};          // bytes of the copy written so far
    std::atomic<bool> ended{false};           // the copy ended (written all it will)
    int error = 0;                            // a system error number when it failed (under lock)
    std::thread *thread = nullptr;            // never destroyed at exit while it may run: joined instead
};
background_copy_state *background_copy = nullptr;
bool copy_in_background = false;              // convert_to_temp copies on a thread (open_converted_copy)

void copy_in_steps(background_copy_state *state)
{
    for (;;) {
        int64_t step = background_copy_tuning.step > 0 ? background_copy_tuning.step : int64_t(8) << 20;
        const int64_t fail_after = background_copy_tuning.fail_after;
        int64_t n = 0;
        if (fail_after >= 0 && state->written.load() + step > fail_after)
            step = fail_after - state->written.load();
        n = step > 0 ? platform_copy_step(state->job, step) : -int64_t(background_copy_tuning.fail_error);
        {
            std::lock_guard<std::mutex> guard(state->lock);
            if (n > 0) {
                state->written.store(state->written.load() + n);
            } else {
                if (n < 0)
                    state->error = static_cast<int>(-n);
                state->ended.store(true);
            }
        }
        state->progress.notify_all();
        if (n <= 0)
            return;
    }
}

// The toolkit's reads of the copy wait here until its first end bytes are written.
void wait_for_copied(int64_t end)
{
    background_copy_state *state = background_copy;
    if (state == nullptr)
        return;
    end = std::min(end, state->length);
    if (state->written.load() >= end || state->ended.load())
        return;
    std::unique_lock<std::mutex> guard(state->lock);
    state->progress.wait(guard, [state, end] { return state->written.load() >= end || state->ended.load(); });
}

// Starts the copy of source to target (which does not exist). 0, or the system error number of the failed
// start (nothing is left running then).
int start_background_copy(const char *source, const char *target)
{
    platform_copy_job *job = nullptr;
    int64_t length = 0;
    int error = platform_copy_begin(source, target, &job, &length);
    if (error != 0)
        return error;
    auto *state = new background_copy_state;
    state->job = job;
    state->length = length;
    background_copy = state;
    kit_file_expect_growing(target, length, wait_for_copied);
    try {
        state->thread = new std::thread(copy_in_steps, state);
    } catch (const std::system_error &) {
        copy_in_steps(state); // no thread to be had: the copy is made now
    }
    return 0;
}

} // namespace

int finish_background_copy()
{
    background_copy_state *state = background_copy;
    if (state == nullptr)
        return 0;
    if (state->thread != nullptr) {
        state->thread->join();
        delete state->thread;
    }
    kit_file_expect_growing(nullptr, 0, nullptr);
    background_copy = nullptr;
    int error = state->error;
    int closed = platform_copy_end(state->job);
    if (error == 0)
        error = closed;
    delete state;
    return error;
}

void remove_temp_drawing_folder()
{
    finish_background_copy(); // a copy still being written would outlive its folder
    if (diagnostic_settings.trace || private_folder[0] == '\0')
        return;
    // The fonts unpacked for text passes live in a subfolder: they go too.
    std::string folder(private_folder);
    folder.pop_back();
    if (platform_remove_folder_tree(folder.c_str()) || platform_path_kind_of(folder.c_str()) == PLATFORM_PATH_NONE)
        private_folder[0] = '\0';
}

// ---------------------------------------------------------------------------------------------------------
// Opening a converted copy
// ---------------------------------------------------------------------------------------------------------

namespace {

// The shared road of both opens: start, convert or copy, open the copy with the toolkit.
int open_converted_copy(const char *input_path, const char *copy_name, const char *options)
{
    // 1. The toolkit runs.
    int result = toolkit_start();
    if (result != 0)
        return result;

    // 2. The copy, converted or copied (on a thread while step 3 indexes it); a failure (message shown) is the
    // open's failure.
    char target[PATH_SIZE] = "";
    copy_in_background = true;
    int index = convert_drawing_version(input_path, target, copy_name, options, output_settings.BackConvert);
    copy_in_background = false;
    if (index < 0) {
        toolkit_stop();
        record_open_error(CONVERT_COPY_FAILED);
        return CONVERT_COPY_FAILED;
    }
    drawing_version_index = index;
    copy_path(temp_drawing_path, target);

    // 3. The toolkit opens the copy; a copy that failed on its way is the failure, whatever the toolkit made of
    // what it got.
    close_drawing();
    dwghandle = dwgkit_open_drawing(target, 1, 1);
    int copy_error = finish_background_copy();
    if (copy_error != 0) {
        close_drawing();
        toolkit_stop();
        char message[3 * PATH_SIZE + 160];
        std::snprintf(message, sizeof message, "\nError: Unable to copy %s to the temporary drawing %s\n%s",
                      input_path, target, platform_error_text(copy_error).c_str());
        drawing_error_box(message);
        platform_remove_file(target);
        record_open_error(CONVERT_COPY_FAILED);
        return CONVERT_COPY_FAILED;
    }
    if (dwghandle == nullptr) {
        trace_printf("open of %s failed: %s\n", target, dwgkit_last_error_detail());
        // The reader's reason names the temporary copy it opened; the user knows the file by its own name.
        std::string reason = dwgkit_last_error_detail();
        for (std::size_t at = reason.find(target); target[0] != '\0' && at != std::string::npos;
             at = reason.find(target, at + std::strlen(input_path)))
            reason.replace(at, std::strlen(target), input_path);
        toolkit_stop();
        std::string text = "\nIncompatible DXF/DWG Version, or corrupt file.\n"
                           "Run AutoCAD 'AUDIT' command to check for errors.";
        if (!reason.empty())
            text += "\nReason: " + reason;
        drawing_error_box(text.c_str());
        record_open_error(CONVERT_COPY_FAILED);
        return CONVERT_COPY_FAILED;
    }
    return 0;
}

} // namespace

// The open copy is input_path copied as it is: its time and length then, to tell whether it still is.
static void note_plain_copy_source(const char *input_path)
{
    std::error_code error;
    plain_query_time = std::filesystem::last_write_time(input_path, error);
    plain_query_length = platform_file_length(input_path);
    if (!error && plain_query_length >= 0)
        copy_path(plain_query_source, input_path);
}

// Opens the translation copy of the input ("/X=296417" options).
int open_drawing_for_translation(const char *input_path)
{
    char options[32];
    std::snprintf(options, sizeof options, "/X=%d", TRANSLATION_OPTION_WORD);
    const char *name = output_settings.BackConvert != 0 ? translation_copy_dwg : translation_copy_dxf;
    plain_query_source[0] = '\0';
    plain_alias_path[0] = '\0';
    last_copy_without_library = 0;
    int result = open_converted_copy(input_path, name, options);
    if (result == 0)
        copy_path(translated_drawing_path, input_path);
    // Without the library the translation copy is the drawing as it is, as a query copy would be.
    if (result == 0 && last_copy_without_library)
        note_plain_copy_source(input_path);
    return result;
}

// Opens the query copy of the input (no option text).
int open_drawing_for_query(const char *input_path)
{
    const char *name = output_settings.BackConvert != 0 ? query_copy_dwg : query_copy_dxf;
    plain_query_source[0] = '\0';
    plain_alias_path[0] = '\0';
    last_copy_without_library = 0;
    int result = open_converted_copy(input_path, name, "");
    if (result == 0 && last_copy_without_library)
        note_plain_copy_source(input_path);
    return result;
}

// Whether the open query copy is what a translation open of input_path would make now.
int query_copy_serves_translation(const char *input_path)
{
    // The twin made for the text pass stands for its source while it is unchanged.
    if (input_path != nullptr && plain_alias_path[0] != '\0' && std::strcmp(plain_alias_path, input_path) == 0) {
        if (!file_unchanged(plain_alias_path, plain_alias_time, plain_alias_length))
            return 0;
        input_path = plain_query_source;
    }
    if (plain_query_source[0] == '\0' || input_path == nullptr || std::strcmp(plain_query_source, input_path) != 0)
        return 0;
    if (converter_library_present())
        return 0;
    return file_unchanged(input_path, plain_query_time, plain_query_length);
}

int note_plain_copy_alias(const char *source, const char *copy)
{
    plain_alias_path[0] = '\0';
    if (dwghandle == nullptr || !last_copy_without_library || copy == nullptr ||
        !query_copy_serves_translation(source))
        return 0;
    std::error_code error;
    plain_alias_time = std::filesystem::last_write_time(copy, error);
    plain_alias_length = platform_file_length(copy);
    if (error || plain_alias_length != plain_query_length)
        return 0;
    copy_path(plain_alias_path, copy);
    return 1;
}

// Makes the open query copy the translation copy (query_copy_serves_translation said it may).
void promote_query_copy(const char *input_path)
{
    // The copy stays the drawing as it is: the next command of the line may take it over again.
    copy_path(translated_drawing_path, input_path);
}

// ---------------------------------------------------------------------------------------------------------
// Conversion
// ---------------------------------------------------------------------------------------------------------

// The source's version index, after converting or copying it into the copy (or -22).
int convert_drawing_version(const char *source, char *target, const char *copy_name, const char *options,
                            int version)
{
    // 1. Target version.
    int target_version = (version >= 9 && version <= 2003) ? version : DEFAULT_TARGET_VERSION;

    // 2. The source's version, by its extension.
    int index = 0;
    if (path_has_extension(source, ".dxf"))
        index = dxf_file_version(source);
    else if (path_has_extension(source, ".dwg"))
        index = dwg_file_version(source);

    // 3. The option text ends with the audit and purge switches.
    std::string option_text = std::string(options != nullptr ? options : "") + " /AUDIT /PURGE";

    // 4. Convert or copy.
    if (convert_to_temp(source, target, copy_name, option_text.c_str(), target_version) < 0)
        return CONVERT_COPY_FAILED;
    return index;
}

// Converts with the library, or copies; 1, 0, or -22 with the message shown.
int convert_to_temp(const char *source, char *target, const char *copy_name, const char *options, int version)
{
    char message[3 * PATH_SIZE + 160];

    // 1. The target in the private folder; an input that is that very copy cannot be copied onto itself.
    char folder[PATH_SIZE] = "";
    if (!temp_drawing_folder(folder, PATH_SIZE)) {
        std::snprintf(message, sizeof message, "\nError: Unable to create a temporary folder in %s",
                      temporary_base_folder().c_str());
        drawing_error_box(message);
        return CONVERT_COPY_FAILED;
    }
    std::string path = std::string(folder) + copy_name;
    if (path.size() >= static_cast<size_t>(PATH_SIZE)) {
        drawing_error_box("\nError: The temporary folder's path is too long.");
        return CONVERT_COPY_FAILED;
    }
    copy_path(target, path.c_str());
    if (same_file(source, target)) {
        std::snprintf(message, sizeof message,
                      "\nError: %s is the program's own temporary drawing and cannot be translated.", source);
        drawing_error_box(message);
        return CONVERT_COPY_FAILED;
    }

    // 2. No older copy may survive under the target's name.
    if (platform_path_kind_of(target) != PLATFORM_PATH_NONE && !platform_remove_file(target)) {
        std::snprintf(message, sizeof message, "\nError: Unable to replace the temporary drawing %s", target);
        drawing_error_box(message);
        return CONVERT_COPY_FAILED;
    }

    // 3. The library converts; success counts only when it wrote the target.
    int converted = run_converter(source, target, options, version);
    last_copy_without_library = converted == -2;
    if (converted == 0) {
        if (platform_path_kind_of(target) == PLATFORM_PATH_FILE)
            return 1;
        trace_printf("shiftkit reported success but wrote no %s\n", target);
    }

    // 4. Otherwise the drawing is copied unchanged. When the open copy is already that (a plain copy of this
    // source, unchanged since), the new copy is a second name of it in the private folder: the same bytes
    // without writing them again (the text pass's twin of a large drawing cost as much as its whole index).
    platform_remove_file(target); // whatever a failed conversion left there
    // A file of a known length only: the readers take that length as the copy's (a pipe has none).
    if (copy_in_background && platform_file_length(source) > 0) {
        int error = start_background_copy(source, target);
        if (error == 0)
            return 0;
        std::snprintf(message, sizeof message, "\nError: Unable to copy %s to the temporary drawing %s\n%s", source,
                      target, platform_error_text(error).c_str());
        drawing_error_box(message);
        platform_remove_file(target);
        return CONVERT_COPY_FAILED;
    }
    if (last_copy_without_library && dwghandle != nullptr && temp_drawing_path[0] != '\0' &&
        query_copy_serves_translation(source) && platform_link_file(temp_drawing_path, target) == 0)
        return 0;
    int error = copy_file_shell(source, target);
    if (error != 0 || platform_path_kind_of(target) != PLATFORM_PATH_FILE) {
        std::snprintf(message, sizeof message, "\nError: Unable to copy %s to the temporary drawing %s\n%s",
                      source, target, error != 0 ? platform_error_text(error).c_str() : "");
        drawing_error_box(message);
        platform_remove_file(target);
        return CONVERT_COPY_FAILED;
    }
    return 0;
}

// The command line of the library.
int build_converter_command(const char *source, const char *target, int version, const char *options,
                            char *command, int size)
{
    if (std::strchr(source, '"') != nullptr || std::strchr(target, '"') != nullptr)
        return 0;
    std::string text = std::string(" \"") + source + "\" \"" + target + "\" /" + std::to_string(version) + " " +
                       (options != nullptr ? options : "");
    if (text.size() >= static_cast<size_t>(size))
        return 0;
    std::memcpy(command, text.c_str(), text.size() + 1);
    return 1;
}

// Binds the library, converts, frees it.
int run_converter(const char *source, const char *target, const char *options, int version)
{
    // 1. Bind.
    if (load_dll_shift() != 0) {
        trace_printf("0 load_dll_shift() FAILED:\n");
        return -2;
    }
    // 2. Its version, for the trace.
    log_converter_version();

    // 3. The command.
    char command[3 * PATH_SIZE + 256];
    if (!build_converter_command(source, target, version, options, command, sizeof command)) {
        trace_printf("path with a double quote not passed to shiftkit: %s\n", source);
        unload_converter_library();
        return -3;
    }
    // 4. Convert; a positive result counts as success.
    int result = shiftlib_binding.exec_shiftkit(command, 0);
    if (result > 0)
        result = 0;
    // 5. Free.
    unload_converter_library();
    return result;
}

// The library's path in the program folder.
static std::string converter_library_path()
{
    char folder[PATH_SIZE] = "";
    if (data_folder_path[0] != '\0')
        copy_path(folder, data_folder_path);
    else
        platform_program_folder(folder, PATH_SIZE);
    return std::string(folder) + converter_library_name;
}

// Whether a library file is where load_dll_shift looks.
int converter_library_present()
{
    return platform_path_kind_of(converter_library_path().c_str()) != PLATFORM_PATH_NONE;
}

// Loads the library from the program folder.
int load_dll_shift()
{
    unload_converter_library();
    std::string path = converter_library_path();
    void *module = platform_load_library(path.c_str());
    if (module == nullptr)
        return -1;
    void *exec_entry = platform_find_symbol(module, "exec_shiftkit");
    void *vers_entry = platform_find_symbol(module, "vers_shiftkit");
    if (exec_entry == nullptr || vers_entry == nullptr) {
        platform_free_library(module);
        return -1;
    }
    shiftlib_binding.module = module;
    shiftlib_binding.exec_shiftkit = reinterpret_cast<exec_shiftkit_fn>(exec_entry);
    shiftlib_binding.vers_shiftkit = reinterpret_cast<vers_shiftkit_fn>(vers_entry);
    return 0;
}

// Frees the library.
void unload_converter_library()
{
    if (shiftlib_binding.module != nullptr)
        platform_free_library(shiftlib_binding.module);
    shiftlib_binding = converter_binding{};
}

// Traces the library's version.
int log_converter_version()
{
    if (shiftlib_binding.vers_shiftkit == nullptr)
        return 0;
    char text[CONVERTER_VERSION_SIZE + 1] = "";
    shiftlib_binding.vers_shiftkit(text);
    text[CONVERTER_VERSION_SIZE] = '\0';
    trace_printf("\nshiftkit DLL version is %s\n\n", text);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Version sniffing
// ---------------------------------------------------------------------------------------------------------

namespace {

constexpr char BINARY_DXF_SENTINEL[] = "AutoCAD Binary DXF\r\n\x1a"; // followed by a NUL
constexpr size_t BINARY_HEADER_SCAN = 65536; // $ACADVER is the first variable of the header

// The version text of a binary DXF: the string value that follows the "$ACADVER" string (its group code
// takes one byte in R12 files and two from R13 on). 1 when found.
int binary_dxf_version(FILE *file, char *version)
{
    std::string head(BINARY_HEADER_SCAN, '\0');
    std::rewind(file);
    head.resize(std::fread(&head[0], 1, head.size(), file));
    if (head.compare(0, sizeof BINARY_DXF_SENTINEL, std::string(BINARY_DXF_SENTINEL, sizeof BINARY_DXF_SENTINEL)) != 0)
        return 0;
    size_t at = head.find(std::string("$ACADVER", 9));
    if (at == std::string::npos)
        return 1; // binary, but without a version: the default
    size_t value = at + 9;
    while (value < head.size() && value < at + 12 && head[value] != 'A')
        value++;
    size_t end = head.find('\0', value);
    if (end != std::string::npos && end > value && end - value < DXF_LINE_SIZE)
        copy_bounded_line(version, head.substr(value, end - value).c_str());
    return 1;
}

} // namespace

// $ACADVER of the HEADER section, as a version index.
int dxf_file_version(const char *path)
{
    char version[DXF_LINE_SIZE] = "AC1009";
    FILE *file = std::fopen(path, "rb");
    if (file == nullptr)
        return dwg_version_index(version);
    if (binary_dxf_version(file, version)) {
        std::fclose(file);
        return dwg_version_index(version);
    }
    // The header is the first section when a drawing has one: a drawing without it is not read through to
    // its end just to learn that.
    std::rewind(file);
    if (dxf_first_section_is("HEADER", file)) {
        while (dxf_read_group(file, 1) && dxf_last_group.code != 0) {
            if (dxf_last_group.code == 9 && std::strncmp(dxf_last_group.value, "$ACADVER", 8) == 0) {
                if (dxf_read_group(file, 1))
                    copy_bounded_line(version, dxf_last_group.value);
                break;
            }
        }
    }
    std::fclose(file);
    return dwg_version_index(version);
}

// The first six bytes of a DWG, as a version index.
int dwg_file_version(const char *path)
{
    char version[8] = "AC1009";
    FILE *file = std::fopen(path, "rb");
    if (file != nullptr) {
        char head[6];
        if (std::fread(head, 1, 6, file) == 6)
            std::memcpy(version, head, 6);
        std::fclose(file);
    }
    version[6] = '\0';
    return dwg_version_index(version);
}

// ---------------------------------------------------------------------------------------------------------
// DXF group reader
// ---------------------------------------------------------------------------------------------------------

// Reads one line, dropping the rest of an over-long line and the CR of a CR LF end.
const char *dxf_read_line(int upper, FILE *file)
{
    int c = std::fgetc(file);
    if (c == EOF) {
        dxf_line[0] = '\0';
        return nullptr;
    }
    if (upper)
        while (c == ' ' || c == '\t')
            c = std::fgetc(file);
    int length = 0;
    // A line ends at LF or CR, and the other of the two right after it belongs to the same line end: LF,
    // CR LF, LF CR and CR drawings all read line by line (a CR drawing would otherwise be one line).
    while (c != EOF && c != '\n' && c != '\r') {
        if (length < DXF_LINE_SIZE - 1) {
            if (upper && c >= 'a' && c <= 'z')
                c = c - 'a' + 'A';
            dxf_line[length++] = static_cast<char>(c);
        }
        c = std::fgetc(file);
    }
    if (c == '\n' || c == '\r') {
        int next = std::fgetc(file);
        bool second_byte = next == (c == '\n' ? '\r' : '\n');
        if (!second_byte && next != EOF)
            std::ungetc(next, file);
    }
    dxf_line[length] = '\0';
    return dxf_line;
}

namespace {

// How a group's value is parsed, by group code.
enum dxf_value_kind { VALUE_TEXT, VALUE_DOUBLE, VALUE_INT, VALUE_LONG, VALUE_HANDLE };

struct dxf_code_range {
    int first;           // first code of the range
    int last;            // last code of the range
    dxf_value_kind kind; // how its values are parsed
};

// Walked in order, the first range that holds the code wins (the handle codes come before the ranges).
const dxf_code_range dxf_code_ranges[] = {
    {5, 5, VALUE_HANDLE},      {105, 105, VALUE_HANDLE},   {1005, 1005, VALUE_HANDLE},
    {10, 59, VALUE_DOUBLE},    {60, 79, VALUE_INT},        {80, 99, VALUE_LONG},
    {100, 147, VALUE_DOUBLE},  {148, 179, VALUE_INT},      {180, 239, VALUE_DOUBLE},
    {240, 289, VALUE_INT},     {370, 389, VALUE_INT},      {400, 409, VALUE_INT},
    {1010, 1059, VALUE_DOUBLE}, {1060, 1070, VALUE_INT},   {1071, 0x7fffffff, VALUE_LONG},
};

// How the value of a group code is parsed.
dxf_value_kind value_kind(int code)
{
    for (const dxf_code_range &range : dxf_code_ranges)
        if (code >= range.first && code <= range.last)
            return range.kind;
    return VALUE_TEXT;
}

} // namespace

// Reads one group, passing over comments.
int dxf_read_group(FILE *file, int upper)
{
    for (;;) {
        if (dxf_read_line(1, file) == nullptr)
            return 0;
        char *end = nullptr;
        long code = std::strtol(dxf_line, &end, 10);
        dxf_last_group.code = (end == dxf_line) ? 0 : static_cast<int>(code);
        if (dxf_read_line(upper, file) == nullptr)
            dxf_line[0] = '\0';
        copy_bounded_line(dxf_last_group.value, dxf_line);
        if (dxf_last_group.code == 999)
            continue;
        switch (value_kind(dxf_last_group.code)) {
        case VALUE_DOUBLE:
            dxf_last_group.double_value = std::strtod(dxf_last_group.value, nullptr);
            break;
        case VALUE_INT:
            dxf_last_group.int_value = static_cast<int>(std::strtol(dxf_last_group.value, nullptr, 10));
            break;
        case VALUE_LONG:
            dxf_last_group.long_value = std::strtol(dxf_last_group.value, nullptr, 10);
            if (dxf_last_group.code < 100)
                dxf_last_group.int_value = static_cast<int>(dxf_last_group.long_value);
            break;
        case VALUE_HANDLE:
            dxf_last_group.handle_value = std::strtoull(dxf_last_group.value, nullptr, 16);
            break;
        case VALUE_TEXT:
            break;
        }
        return 1;
    }
}

// 1 when the drawing's first section is the named one (positioned after its name group), else 0.
int dxf_first_section_is(const char *name, FILE *file)
{
    while (dxf_read_group(file, 1)) {
        if (dxf_last_group.code != 0)
            continue;
        if (std::strcmp(dxf_last_group.value, "SECTION") != 0 || !dxf_read_group(file, 1))
            return 0;
        return std::strcmp(dxf_last_group.value, name) == 0 ? 1 : 0;
    }
    return 0;
}

// Finds a section by name.
int dxf_find_section(const char *name, int keep_position, FILE *file)
{
    if (!keep_position)
        std::rewind(file);
    while (dxf_read_group(file, 1)) {
        if (dxf_last_group.code != 0)
            continue;
        if (std::strcmp(dxf_last_group.value, "EOF") == 0)
            return 0;
        if (std::strcmp(dxf_last_group.value, "SECTION") == 0) {
            if (!dxf_read_group(file, 1))
                return 0;
            if (std::strcmp(dxf_last_group.value, name) == 0)
                return 1;
        }
    }
    return 0;
}
