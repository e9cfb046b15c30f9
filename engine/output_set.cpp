// Output file set of a Shapefile output: creation and closing of the .shp/.shx/.dbf through shapelib, the
// temporary tables of the in-memory line mode, the column list and the duplicate-name check.
#include "engine/output_set.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <new>
#include <vector>
#include <cstring>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/run.h"
#include "engine/writers.h"

// ---------------------------------------------------------------------------------------------------------
// Buffered file hooks for shapelib. shapelib seeks before every record it writes or reads, and a stdio seek
// empties the stream's buffer, so each record would cost a seek, a write and often a read of the operating
// system. These hooks keep one window of the file in memory: seeks only move a position, writes and reads
// inside the window are copies, and the window reaches the file when it moves, on flush and on close.
//
// A window that moves on hands its bytes to one background writer thread and the run fills a second window
// meanwhile: on a large output the system's copying of the written bytes was a quarter of the run, on the
// thread that also reads the drawing. The file itself is touched by one thread at a time: the run waits for
// the file's write in flight before it reads, flushes or closes it. A failed background write is noted when
// the run next waits for that file (the next move of its window, a flush, the close), so it fails the set
// as a failed write always did.
// ---------------------------------------------------------------------------------------------------------

namespace {

constexpr SAOffset WINDOW_SIZE = 1 << 20;

struct buffered_file {
    std::FILE *file;            // the underlying stream
    std::string path;           // the file's path, for the message of a failed write
    std::vector<char> window;   // WINDOW_SIZE bytes
    SAOffset window_start;      // file offset of window[0]
    SAOffset window_length;     // valid bytes in the window
    SAOffset dirty_end;         // window bytes [0, dirty_end) not yet in the file (0: clean)
    SAOffset position;          // logical position
    SAOffset file_length;       // length of the file, pending writes included
    bool failed;                // a write to the file failed
    std::vector<char> pending;  // the window the background writer writes (empty until first used)
    bool in_flight;             // the background writer has a write of pending to do (under writer_lock)
    int pending_errno;          // its failure, 0 when none (under writer_lock)
};

// One background write: the file's pending bytes [0, length) at offset start.
struct write_job {
    buffered_file *file; // whose pending window
    SAOffset start;      // file offset of pending[0]
    SAOffset length;     // bytes to write
};

// The background writer: its queue, its thread, and the signals both ways. Made on the first window that
// moves on; stopped (its queue written out) when the program ends.
struct background_writer {
    std::mutex lock;                 // guards the queue, stopping and every file's in_flight and pending_errno
    std::condition_variable wake;    // a job was queued, or stopping was set
    std::condition_variable done;    // a job was finished
    std::deque<write_job> jobs;      // in the order they were queued
    bool stopping = false;           // the thread ends once the queue is empty
    bool started = false;            // the thread runs
    bool unavailable = false;        // no thread could be made: windows are written at once
    std::thread thread;

    ~background_writer() {
        if (!started) return;
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }
};

background_writer &writer() {
    static background_writer w;
    return w;
}

// The thread's loop: writes each queued window through its file's stream, in order.
void writer_main(background_writer *w) {
    std::unique_lock<std::mutex> hold(w->lock);
    for (;;) {
        w->wake.wait(hold, [w] { return w->stopping || !w->jobs.empty(); });
        if (w->jobs.empty()) return;
        write_job job = w->jobs.front();
        hold.unlock();
        errno = 0;
        int error_number = 0;
        buffered_file *f = job.file;
        if (std::fseek(f->file, static_cast<long>(job.start), SEEK_SET) != 0 ||
            std::fwrite(f->pending.data(), 1, job.length, f->file) != job.length)
            error_number = errno ? errno : EIO;
        hold.lock();
        w->jobs.pop_front();
        f->in_flight = false;
        if (error_number && !f->pending_errno) f->pending_errno = error_number;
        w->done.notify_all();
    }
}

// 1 when the background writer runs (started now if need be), 0 when windows are to be written at once.
bool writer_running() {
    background_writer &w = writer();
    if (w.started) return true;
    if (w.unavailable) return false;
    try {
        w.thread = std::thread(writer_main, &w);
        w.started = true;
    } catch (const std::system_error &) {
        w.unavailable = true;
    }
    return w.started;
}

// Waits until the file has no background write left, and notes a failure of the last one. false when the
// file has failed.
bool window_wait(buffered_file *f) {
    background_writer &w = writer();
    if (!w.started) return !f->failed;
    int error_number = 0;
    {
        std::unique_lock<std::mutex> hold(w.lock);
        w.done.wait(hold, [f] { return !f->in_flight; });
        error_number = f->pending_errno;
        f->pending_errno = 0;
    }
    if (error_number && !f->failed) {
        f->failed = true;
        note_output_write_failure(f->path.c_str(), error_number);
    }
    return !f->failed;
}

// Writes the window's pending bytes to the file. false on a write failure.
bool window_flush(buffered_file *f) {
    window_wait(f);
    if (f->dirty_end == 0) return !f->failed;
    errno = 0;
    if (std::fseek(f->file, static_cast<long>(f->window_start), SEEK_SET) != 0 ||
        std::fwrite(f->window.data(), 1, f->dirty_end, f->file) != f->dirty_end) {
        f->failed = true;
        note_output_write_failure(f->path.c_str(), errno ? errno : EIO);
    }
    f->dirty_end = 0;
    return !f->failed;
}

// Hands the window's pending bytes to the background writer and gives the file a fresh window (whose
// contents are undefined: the caller reloads or refills it). Written at once when there is no writer.
void window_hand_over(buffered_file *f) {
    if (f->dirty_end == 0) return;
    if (!window_wait(f) || !writer_running()) {
        window_flush(f);
        return;
    }
    // The second window is made when a file first outgrows one: a small file never needs it.
    if (f->pending.size() != f->window.size()) f->pending.resize(f->window.size());
    background_writer &w = writer();
    std::swap(f->window, f->pending);
    {
        std::lock_guard<std::mutex> hold(w.lock);
        f->in_flight = true;
        w.jobs.push_back(write_job{f, f->window_start, f->dirty_end});
    }
    w.wake.notify_one();
    f->dirty_end = 0;
}

// Moves the window to start at the position, loading what the file holds there.
void window_move(buffered_file *f) {
    window_hand_over(f);
    f->window_start = f->position;
    f->window_length = 0;
    if (f->position < f->file_length) {
        // The bytes there may be the ones just handed over.
        window_wait(f);
        if (std::fseek(f->file, static_cast<long>(f->position), SEEK_SET) == 0)
            f->window_length = std::fread(f->window.data(), 1, WINDOW_SIZE, f->file);
    }
}

SAFile buffered_open(const char *path, const char *access) {
    std::FILE *stream = platform_fopen(path, access);
    if (!stream) return nullptr;
    if (std::strpbrk(access, "wa+")) note_output_opened(path);
    buffered_file *f = new (std::nothrow) buffered_file{stream, path, {}, 0, 0, 0, 0, 0, false, {}, false, 0};
    if (!f) {
        std::fclose(stream);
        return nullptr;
    }
    f->window.resize(WINDOW_SIZE);
    if (std::fseek(stream, 0, SEEK_END) == 0) {
        long end = std::ftell(stream);
        f->file_length = end > 0 ? static_cast<SAOffset>(end) : 0;
    }
    return reinterpret_cast<SAFile>(f);
}

SAOffset buffered_read(void *p, SAOffset size, SAOffset count, SAFile handle) {
    buffered_file *f = reinterpret_cast<buffered_file *>(handle);
    char *out = static_cast<char *>(p);
    SAOffset wanted = size * count, done = 0;
    while (done < wanted && f->position < f->file_length) {
        if (f->position < f->window_start || f->position >= f->window_start + f->window_length) {
            window_move(f);
            if (f->window_length == 0) break;
        }
        SAOffset offset = f->position - f->window_start;
        SAOffset n = std::min(wanted - done, f->window_length - offset);
        std::memcpy(out + done, f->window.data() + offset, n);
        done += n;
        f->position += n;
    }
    return size ? done / size : 0;
}

SAOffset buffered_write(void *p, SAOffset size, SAOffset count, SAFile handle) {
    buffered_file *f = reinterpret_cast<buffered_file *>(handle);
    const char *in = static_cast<const char *>(p);
    SAOffset wanted = size * count, done = 0;
    while (done < wanted) {
        // The window takes the bytes when the position lies in it or just after its valid bytes.
        if (f->position < f->window_start || f->position > f->window_start + f->window_length ||
            f->position >= f->window_start + WINDOW_SIZE)
            window_move(f);
        SAOffset offset = f->position - f->window_start;
        SAOffset n = std::min(wanted - done, WINDOW_SIZE - offset);
        std::memcpy(f->window.data() + offset, in + done, n);
        done += n;
        f->position += n;
        f->window_length = std::max(f->window_length, offset + n);
        f->dirty_end = std::max(f->dirty_end, offset + n);
        f->file_length = std::max(f->file_length, f->position);
    }
    return f->failed ? 0 : count;
}

SAOffset buffered_seek(SAFile handle, SAOffset offset, int whence) {
    buffered_file *f = reinterpret_cast<buffered_file *>(handle);
    if (whence == SEEK_SET)
        f->position = offset;
    else if (whence == SEEK_CUR)
        f->position += offset;
    else
        f->position = f->file_length + offset;
    return 0;
}

SAOffset buffered_tell(SAFile handle) { return reinterpret_cast<buffered_file *>(handle)->position; }

int buffered_flush(SAFile handle) {
    buffered_file *f = reinterpret_cast<buffered_file *>(handle);
    bool ok = window_flush(f);
    errno = 0;
    if (std::fflush(f->file) != 0) {
        note_output_write_failure(f->path.c_str(), errno ? errno : EIO);
        ok = false;
    }
    return ok ? 0 : EOF;
}

// The close is checked as well: the C library's last buffer, and a network or quota file system's
// deferred errors, only show there.
int buffered_close(SAFile handle) {
    buffered_file *f = reinterpret_cast<buffered_file *>(handle);
    bool ok = window_flush(f);
    errno = 0;
    int result = std::fclose(f->file);
    if (result != 0) note_output_write_failure(f->path.c_str(), errno ? errno : EIO);
    delete f;
    return ok ? result : EOF;
}

// The hooks, made once from shapelib's defaults.
SAHooks *buffered_hooks() {
    static SAHooks hooks;
    static bool made = false;
    if (!made) {
        SASetupDefaultHooks(&hooks);
        hooks.FOpen = buffered_open;
        hooks.FRead = buffered_read;
        hooks.FWrite = buffered_write;
        hooks.FSeek = buffered_seek;
        hooks.FTell = buffered_tell;
        hooks.FFlush = buffered_flush;
        hooks.FClose = buffered_close;
        made = true;
    }
    return &hooks;
}

}  // namespace

shp_stream *shape_file_handle = nullptr;
DBFHandle record_table = nullptr;
DBFHandle final_table = nullptr;
DBFHandle second_temp_table = nullptr;
char temp_table_path[PATH_SIZE] = "";
char temp_table0_path[PATH_SIZE] = "";
attrib_field_def output_field_table[MAX_OUTPUT_COLUMNS];
int output_write_errno = 0;
char output_write_failed_path[PATH_SIZE] = "";
// The files the current set opened for writing.
static std::vector<std::string> opened_outputs;
// The noted failure has had its message.
static int write_failure_reported = 0;

void output_files_begin() {
    opened_outputs.clear();
    output_write_errno = 0;
    output_write_failed_path[0] = '\0';
    write_failure_reported = 0;
}

void note_output_opened(const char *path) {
    if (!output_was_opened(path)) opened_outputs.emplace_back(path);
}

int output_was_opened(const char *path) {
    return std::find(opened_outputs.begin(), opened_outputs.end(), path) != opened_outputs.end() ? 1 : 0;
}

void note_output_write_failure(const char *path, int error_number) {
    if (output_write_errno) return;
    output_write_errno = error_number ? error_number : EIO;
    copy_bounded(output_write_failed_path, path ? path : "", PATH_SIZE - 1);
}

int report_output_write_failure() {
    if (!output_write_errno) return 0;
    if (!write_failure_reported) {
        write_failure_reported = 1;
        std::string reason = platform_errno_text(output_write_errno);
        trace_printf("Error: could not write %s: %s\n", output_write_failed_path, reason.c_str());
        message_printf("\nError: could not write %s: %s.\n", output_write_failed_path, reason.c_str());
    }
    return WRITE_FAILED;
}

int output_path_writable(const char *path) {
    int error_number = platform_output_can_replace(path);
    if (error_number == 0) return 1;
    message_printf("\nError: could not open output file %s: %s.\n", path, platform_errno_text(error_number).c_str());
    return 0;
}

// Puts the module back to its start; open handles are closed (not deleted) so a test never leaks them.
void output_set_reset() {
    dbf_close_handle(&record_table);
    shp_close_handle(&shape_file_handle);
    dbf_close_handle(&final_table);
    dbf_close_handle(&second_temp_table);
    temp_table_path[0] = '\0';
    temp_table0_path[0] = '\0';
    std::memset(output_field_table, 0, sizeof output_field_table);
    output_files_begin();
}

// In-memory line mode: TransInMemory with a Shapefile line output.
int memory_mode_in_force() {
    return output_settings.TransInMemory && output_settings.SaveFileType == SAVE_SHAPEFILE &&
           output_kind == KIND_LINES;
}

// The output path with its extension replaced by suffix ("_tmp.dbf"): the real extension is removed, so a
// name without a three-letter extension is never cut into. 0 when the result does not fit.
static int temp_table_name(const char *output_path, const char *suffix, char *result) {
    char base[PATH_SIZE];
    copy_bounded(base, output_path, PATH_SIZE - 1);
    path_change_extension(base, "");
    if (std::strlen(base) + std::strlen(suffix) >= PATH_SIZE) {
        result[0] = '\0';
        return 0;
    }
    size_t base_length = std::strlen(base);
    std::memcpy(result, base, base_length);
    std::memcpy(result + base_length, suffix, std::strlen(suffix) + 1);
    return 1;
}

// Every file of the set checked before the first is created, so a set that cannot be written whole
// truncates none of a finished earlier set. 1, or 0 after the message naming the file.
static int output_set_writable(const char *output_path, int memory) {
    const char *extensions[3] = {"dbf", "shp", "shx"};
    for (const char *extension : extensions) {
        char path[PATH_SIZE];
        copy_bounded(path, output_path, PATH_SIZE - 1);
        path_change_extension(path, extension);
        if (!output_path_writable(path)) return 0;
    }
    const char *suffixes[2] = {"_tmp.dbf", "_tmp0.dbf"};
    for (int k = 0; memory && k < 2; ++k) {
        char path[PATH_SIZE];
        if (temp_table_name(output_path, suffixes[k], path) && !output_path_writable(path)) return 0;
    }
    return 1;
}

// Creates the set. Each handle is stored the moment it exists, so a later failure leaves nothing that
// close_output_files cannot close and delete.
int open_output_files(const char *output_path) {
    temp_table_path[0] = '\0';
    temp_table0_path[0] = '\0';
    output_files_begin();
    int memory = memory_mode_in_force();
    if (!output_set_writable(output_path, memory)) return -1;
    if (memory) {
        char path[PATH_SIZE];
        if (!temp_table_name(output_path, "_tmp.dbf", path) || !temp_table_name(output_path, "_tmp0.dbf", path)) {
            // The user sees why: the output's own name fits, the temporary tables beside it do not.
            message_printf("\nError: File name too long (at most %d characters with the temporary tables "
                           "beside it): %s\n",
                           static_cast<int>(PATH_SIZE - 1 - (std::strlen("_tmp0.dbf") - std::strlen(".shp"))),
                           output_path);
            return -1;
        }
        temp_table_name(output_path, "_tmp.dbf", path);
        record_table = create_dbf_or_report(path);
        if (!record_table) return -1;
        copy_bounded(temp_table_path, path, PATH_SIZE - 1);
        temp_table_name(output_path, "_tmp0.dbf", path);
        second_temp_table = create_dbf_or_report(path);
        if (!second_temp_table) return -1;
        copy_bounded(temp_table0_path, path, PATH_SIZE - 1);
    }
    char table_path[PATH_SIZE];
    copy_bounded(table_path, output_path, PATH_SIZE - 1);
    path_change_extension(table_path, "dbf");
    DBFHandle table = create_dbf_or_report(table_path);
    if (!table) return -1;
    if (memory)
        final_table = table;
    else
        record_table = table;
    shape_file_handle = create_shp_or_report(output_path, output_shape_type);
    if (!shape_file_handle) return -1;
    return 0;
}

// Closes in the fixed order and removes the temporary tables (kept for a look when tracing).
int close_output_files() {
    dbf_close_handle(&record_table);
    shp_close_handle(&shape_file_handle);
    dbf_close_handle(&final_table);
    dbf_close_handle(&second_temp_table);
    char *paths[2] = {temp_table_path, temp_table0_path};
    for (char *path : paths) {
        if (!path[0]) continue;
        if (!diagnostic_settings.trace) platform_remove_file(path);
        path[0] = '\0';
    }
    return report_output_write_failure();
}

// DBFCreate with the "open in another application" message on failure.
DBFHandle create_dbf_or_report(const char *path) {
    errno = 0;
    DBFHandle table = DBFCreateLL(path, "LDID/87", buffered_hooks());
    if (!table) {
        int error_number = output_write_errno ? output_write_errno : errno;
        char text[2 * PATH_SIZE + 200];
        std::snprintf(text, sizeof text, "DBFCreate (%s) failed.\nIs the file %s open in another application?\n",
                      path, path);
        if (error_number) {
            size_t used = std::strlen(text);
            std::snprintf(text + used, sizeof text - used, "(%s)\n", platform_errno_text(error_number).c_str());
        }
        trace_printf("%s", text);
        error_display(text, 1);
    }
    return table;
}

// The streaming writer (shapelib's bytes, memory flat in the record count) with a trace line on failure.
shp_stream *create_shp_or_report(const char *path, int shape_type) {
    errno = 0;
    shp_stream *shape_file = shp_stream_create(path, shape_type, buffered_hooks());
    if (!shape_file) {
        int error_number = output_write_errno ? output_write_errno : errno;
        trace_printf("Create shapefile (%s) failed.\n", path);
        if (error_number) note_output_write_failure(path, error_number);
        report_output_write_failure();
    }
    return shape_file;
}

// Records the column and adds it to the table; an index beyond the 255 rows is refused like a column that
// shapelib refuses.
int add_dbf_field(DBFHandle table, int index, const char *name, const char *header_name, int type, int width,
                  int decimals) {
    if (index < 0 || index >= MAX_OUTPUT_COLUMNS) {
        trace_printf("ERROR could not add DBF Field %s\n", name);
        return -1;
    }
    attrib_field_def &row = output_field_table[index];
    std::memset(&row, 0, sizeof row);
    row.enabled = 1;
    copy_bounded(row.name, name, FIELD_KEY_SIZE - 1);
    copy_bounded(row.full_name, header_name ? header_name : name, FIELD_FULL_NAME_SIZE - 1);
    row.type = type;
    row.width = width < 1 ? 40 : width;
    row.decimals = type == FIELD_DOUBLE ? decimals : 0;
    row.dbf_index = index;
    if (output_settings.SaveFileType == SAVE_XYZ) return index;
    int result = -1;
    if (table) result = DBFAddField(table, row.name, static_cast<DBFFieldType>(type), row.width, row.decimals);
    if (result < 0) {
        trace_printf("ERROR could not add DBF Field %s\n", row.name);
        return -1;
    }
    return result;
}

// 1 when the two names are equal without regard to letter case.
static int names_equal_nocase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return 0;
    return *a == *b;
}

// Compares every pair of column names without regard to case.
int check_duplicate_dbf_fields(DBFHandle table) {
    if (!table) return 0;
    int count = DBFGetFieldCount(table);
    for (int i = 0; i + 1 < count; ++i) {
        char a[XBASE_FLDNAME_LEN_READ + 1] = "";
        DBFGetFieldInfo(table, i, a, nullptr, nullptr);
        for (int j = i + 1; j < count; ++j) {
            char b[XBASE_FLDNAME_LEN_READ + 1] = "";
            DBFGetFieldInfo(table, j, b, nullptr, nullptr);
            if (names_equal_nocase(a, b)) {
                char text[200];
                std::snprintf(text, sizeof text,
                              "Error: 2 fields both have the name:  '%s'.\nGo back and give one of the fields a "
                              "new name.",
                              b);
                platform_message_box(nullptr, text, "Error", PLATFORM_MB_OK | PLATFORM_MB_ICONEXCLAMATION,
                                     PLATFORM_IDOK);
                return -1;
            }
        }
    }
    return 0;
}

// shapelib appends a row only when the row just before it exists: a record none of whose columns had a
// value (no standard column, an entity without ATTRIBs) would leave a gap that fails every later row.
int keep_table_row(DBFHandle table, int row) {
    if (!table || row < 0 || DBFGetFieldCount(table) == 0) return 1;
    for (int r = DBFGetRecordCount(table); r <= row; ++r)
        if (!DBFWriteNULLAttribute(table, r, 0)) return 0;
    return 1;
}

void dbf_close_handle(DBFHandle *table) {
    if (*table) DBFClose(*table);
    *table = nullptr;
}

void shp_close_handle(shp_stream **shape_file) {
    if (*shape_file) shp_stream_close(*shape_file);
    *shape_file = nullptr;
}
