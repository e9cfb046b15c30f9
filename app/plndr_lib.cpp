// The converter as a library: the four calls of app/plndr.h over the batch modules and the engine's drawing
// queries. The library is windowless: its front end answers every box with the default answer and writes
// every message into the library's log. Divided into: state and the log, initialisation, the command line,
// the information file, and the information kinds.
#include "app/plndr.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/batch_args.h"
#include "app/batch_run.h"
#include "app/engine_binding.h"
#include "app/startup.h"
#include "app/strings.h"
#include "core/buffers.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/attrib_layout.h"
#include "engine/attrib_tags.h"
#include "engine/drawing.h"
#include "engine/layers.h"
#include "engine/run.h"
#include "engine/summary.h"
#include "engine/xdata_fields.h"

namespace {

// ---------------------------------------------------------------------------------------------------------
// State and the log
// ---------------------------------------------------------------------------------------------------------

constexpr char LOG_FILE_NAME[] = "plndr.log"; // the library's log beside it, unless init names another

struct file_closer {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using file_holder = std::unique_ptr<std::FILE, file_closer>;

// Both files are closed when the library is unloaded (the holders' destructors), whatever the caller did.
file_holder library_log;   // the log: every message of the library, flushed after each
file_holder info_file;     // the information file of pdr_info_open, flushed after each write
int library_ready;         // init_plandor mode 1 has run
std::string info_drawing;  // the drawing of pdr_info_open ("" : none open)

// Appends text to the log with a line end of its own when it has none.
void log_line(const char *prefix, const char *text)
{
    if (!library_log)
        return;
    std::string line = prefix;
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p)
        if (!(p[0] == '\r' && p[1] == '\n'))
            line.push_back(*p);
    if (line.empty() || line.back() != '\n')
        line.push_back('\n');
    std::fputs(line.c_str(), library_log.get());
    std::fflush(library_log.get());
}

int log_message_box(void *owner, const char *text, const char *caption, int type, int default_answer)
{
    std::string prefix = caption != nullptr && caption[0] != '\0' ? caption : "Plandor";
    log_line((prefix + ": ").c_str(), text);
    return default_answer;
}
void log_error_box(const char *text)
{
    log_line("Error: ", text);
}
int log_question(void *owner, const char *text, const char *caption, int default_yes)
{
    log_line("Question (answered by default): ", text);
    return default_yes;
}
void log_append_message(const char *text)
{
    log_line("", text);
}
void ignore_text(const char *text)
{
}
void ignore_number(int value)
{
}
void ignore_call()
{
}

// The windowless front end: nothing is shown, nothing waits, every text lands in the log.
void install_log_frontend()
{
    platform_frontend frontend = {};
    frontend.message_box = log_message_box;
    frontend.error_box = log_error_box;
    frontend.beep = ignore_number;
    frontend.ask_yes_no = log_question;
    frontend.append_message = log_append_message;
    frontend.clear_messages = ignore_call;
    frontend.status_tick = ignore_text;
    frontend.busy_cursor = ignore_number;
    frontend.load_string = string_table_load;
    platform_set_frontend(&frontend);
}

// ---------------------------------------------------------------------------------------------------------
// Initialisation
// ---------------------------------------------------------------------------------------------------------

// The library's own file becomes the program path, so that settings, fonts and the batch log are looked for
// beside the library rather than beside whatever program loaded it.
void use_library_folder()
{
    char path[PATH_SIZE];
    if (platform_module_path(reinterpret_cast<const void *>(&install_log_frontend), path, PATH_SIZE))
        platform_set_program_path(path);
}

// Opens the log (appended to): the path given, or plndr.log beside the library. 1 when it is open.
int open_library_log(const char *requested)
{
    library_log.reset();
    std::string path = requested != nullptr ? requested : "";
    if (path.empty()) {
        char folder[PATH_SIZE];
        if (!platform_program_folder(folder, PATH_SIZE))
            return 0;
        path = std::string(folder) + LOG_FILE_NAME;
    }
    library_log.reset(std::fopen(path.c_str(), "a"));
    return library_log ? 1 : 0;
}

// Everything the engine holds between calls, freed when the library is unloaded: the information file
// closed, the drawing closed, the toolkit stopped and the tables freed.
void release_library()
{
    info_file.reset();
    info_drawing.clear();
    program_shutdown(0);
    reset_drawing_state(0);
    attrib_tags_reset();
    xdata_fields_reset();
    layers_reset();
    summary_reset();
    drawing_reset();
    buffers_reset();
    attrib_layout_reset();
    library_log.reset();
}

// Made at the first initialisation, after every module's own program-wide objects, so that it is
// destroyed before them when the library is unloaded: they are still whole when it frees what they hold.
struct library_lifetime {
    ~library_lifetime() { release_library(); }
};

// Mode 1: the front end, the hooks, the folders and the settings; PLNDR_INIT_WARNING without a log.
int initialise(const char *log_path)
{
    static library_lifetime lifetime;
    use_library_folder();
    int logged = open_library_log(log_path);
    install_log_frontend();
    bind_batch_engine();
    batch_no_window = 1;
    init_paths();
    app_startup_init();
    settings_batch_mode = 1;
    settings_load();
    library_ready = 1;
    log_line("", "Plandor library initialised");
    return logged ? PLNDR_OK : PLNDR_INIT_WARNING;
}

// Mode 3: the version text, padded with blanks to the buffer's length (the caller's text).
int write_version(char *buffer)
{
    if (buffer == nullptr)
        return PLNDR_ERR_NULL;
    std::string version = std::string("Plandor ") + szVersion + " " + szRevision;
    size_t room = std::strlen(buffer);
    if (version.size() > room)
        return PLNDR_ERR_SHORT_BUFFER;
    std::memcpy(buffer, version.data(), version.size());
    std::memset(buffer + version.size(), ' ', room - version.size());
    return PLNDR_OK;
}

// ---------------------------------------------------------------------------------------------------------
// The command line
// ---------------------------------------------------------------------------------------------------------

// The text without the blanks around it.
std::string trimmed(const char *text)
{
    std::string s = text;
    size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// The arguments of a command line. A line that names one existing file as a whole is that file alone: a
// caller passing a bare drawing path (blanks and all) means the drawing, not the words of its path.
std::vector<std::string> command_arguments(const char *command_line)
{
    std::vector<std::string> arguments;
    std::string line = trimmed(command_line);
    if (line.empty())
        return arguments;
    if (line[0] != '"' && platform_path_kind_of(line.c_str()) == PLATFORM_PATH_FILE) {
        arguments.push_back(line);
        return arguments;
    }
    split_command_line(line.c_str(), arguments);
    return arguments;
}

// One batch run of the arguments, from clean batch state, as the batch converter runs its command line.
int run_arguments(std::vector<std::string> &arguments)
{
    batch_args_reset();
    batch_run_reset();
    startup_reset();
    return program_run(arguments);
}

// ---------------------------------------------------------------------------------------------------------
// The information file
// ---------------------------------------------------------------------------------------------------------

// Writes text to the information file and flushes it. PLNDR_OK or PLNDR_ERR_INFO_FILE.
int info_write(const std::string &text)
{
    if (!info_file)
        return PLNDR_ERR_NOT_OPEN;
    if (std::fputs(text.c_str(), info_file.get()) < 0 || std::fflush(info_file.get()) != 0) {
        log_line("Error: ", "the information file cannot be written");
        return PLNDR_ERR_INFO_FILE;
    }
    return PLNDR_OK;
}

// A number as the information file shows it: up to 15 significant digits, no trailing zeros.
std::string number_text(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// Makes the engine's current drawing the information drawing again (a translation in between may have
// opened another); the engine's per-drawing tables are forgotten when it changes.
void select_info_drawing()
{
    if (drawing_name_compare(drawing_input_path, info_drawing.c_str()) == 0)
        return;
    reset_drawing_state(0);
    copy_bounded(drawing_input_path, info_drawing.c_str(), PATH_SIZE - 1);
}

// ---------------------------------------------------------------------------------------------------------
// The information kinds: each writes its lines and returns PLNDR_OK or a code, with *found its items.
// ---------------------------------------------------------------------------------------------------------

int info_layers(int flags, int *found)
{
    if (read_layer_table(1) != 0)
        return PLNDR_ERR_BAD_DRAWING;
    std::string text;
    for (int i = 0; i < layer_count; ++i) {
        text += layer_table[i].name;
        if (flags & PLNDR_DETAILS)
            text += layer_table[i].on ? ",on" : ",off";
        text += '\n';
    }
    *found = layer_count;
    return info_write(text);
}

int info_apps(int flags, int *found)
{
    if (collect_registered_apps(0) != 0)
        return PLNDR_ERR_BAD_DRAWING;
    std::string text;
    auto add = [&](const xdata_app_record &app) {
        text += app.name;
        if (flags & PLNDR_DETAILS)
            text += app.present ? ",used" : ",unused";
        text += '\n';
        ++*found;
    };
    for (int i = 0; i < full_app_count; ++i)
        add(full_app_list[i]);
    if (other_product_app_found)
        add(other_product_app);
    return info_write(text);
}

int info_xdata(const char *app_name, int flags, int *found)
{
    int layout = 1 + (flags / PLNDR_XDATA_LAYOUT_UNIT) % 8;
    if (layout > 5)
        return PLNDR_ERR_BAD_MODE;
    int n = build_xdata_fields(app_name, layout);
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += xdata_field_name(i);
        text += '\n';
    }
    *found = n > 0 ? n : 0;
    return info_write(text);
}

// One block placed by model-space inserts.
struct inserted_block {
    std::string name; // the block's name
    int inserts;      // model-space inserts of it
};

int info_blocks(int flags, int *found)
{
    if (drawing_open(DRAWING_OPEN_QUERY) != 0 || dwghandle == nullptr)
        return PLNDR_ERR_BAD_DRAWING;
    dwgkit_handle model;
    if (!dwgkit_get_space_block_handle(dwghandle, 1, &model))
        return info_write("");
    dwgkit_entity_list *list = dwgkit_open_block_entities(dwghandle, &model);
    if (list == nullptr)
        return info_write("");
    std::vector<inserted_block> blocks;
    dwgkit_rewind_entities(list);
    while (dwgkit_next_entity(list, entity_header_buffer, entity_body_buffer)) {
        if (entity_header_buffer->enttype != DWGKIT_INSERT)
            continue;
        const dwgkit_insert &insert = entity_body_buffer->insert;
        std::string name = insert.block_name;
        if ((flags & PLNDR_NO_ANONYMOUS) && !name.empty() && name[0] == '*')
            continue;
        if (flags & PLNDR_NO_XREFS) {
            dwgkit_block_rec &block = table_record_buffer->block;
            if (dwgkit_block_find_by_handle(dwghandle, &insert.f.block_handle, &block) && (block.flags & 4))
                continue;
        }
        size_t i = 0;
        while (i < blocks.size() && drawing_name_compare(blocks[i].name.c_str(), name.c_str()) != 0)
            ++i;
        if (i == blocks.size())
            blocks.push_back(inserted_block{name, 0});
        blocks[i].inserts++;
    }
    std::string text;
    for (const inserted_block &b : blocks) {
        text += b.name;
        if (flags & PLNDR_DETAILS)
            text += "," + std::to_string(b.inserts);
        text += '\n';
    }
    *found = static_cast<int>(blocks.size());
    return info_write(text);
}

int info_tags(int *found)
{
    int n = collect_attrib_tags();
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += attrib_tag_name(i);
        text += '\n';
    }
    *found = n > 0 ? n : 0;
    return info_write(text);
}

int info_extents(double *values, int value_count, int *found)
{
    if (values == nullptr)
        return PLNDR_ERR_NULL;
    if (value_count < PLNDR_EXTENTS_COUNT)
        return PLNDR_ERR_SHORT_BUFFER;
    if (read_drawing_header(0) != 0)
        return PLNDR_ERR_BAD_DRAWING;
    const double extents[PLNDR_EXTENTS_COUNT] = {drawing_extmin.x, drawing_extmin.y, drawing_extmin.z,
                                                 drawing_extmax.x, drawing_extmax.y, drawing_extmax.z};
    for (int i = 0; i < PLNDR_EXTENTS_COUNT; ++i)
        values[i] = extents[i];
    *found = PLNDR_EXTENTS_COUNT;
    return info_write("Xmin,Ymin,Zmin=" + number_text(extents[0]) + "," + number_text(extents[1]) + "," +
                      number_text(extents[2]) + "\nXmax,Ymax,Zmax=" + number_text(extents[3]) + "," +
                      number_text(extents[4]) + "," + number_text(extents[5]) + "\n");
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The calls
// ---------------------------------------------------------------------------------------------------------

// Mode 1 initialises (0, or 32 without a log), mode 3 writes the version; anything else PLNDR_ERR_BAD_MODE.
extern "C" int init_plandor(char *text, int mode)
{
    if (mode == PLNDR_INIT)
        return initialise(text);
    if (mode == PLNDR_VERSION)
        return write_version(text);
    return PLNDR_ERR_BAD_MODE;
}

// One batch run of the command line; initialises the library first when the caller has not.
extern "C" int exec_plandor(char *command_line, int mode)
{
    if (command_line == nullptr)
        return PLNDR_ERR_NULL;
    if (mode != 0)
        return PLNDR_ERR_BAD_MODE;
    if (!library_ready)
        initialise(nullptr);
    std::vector<std::string> arguments = command_arguments(command_line);
    if (arguments.empty())
        return PLNDR_ERR_NO_COMMAND;
    log_line("Command: ", command_line);
    return run_arguments(arguments);
}

// The drawing is checked and opened for the queries, then the information file is made; either failing
// leaves nothing open.
extern "C" int pdr_info_open(char *drawing, char *info_path, int mode)
{
    info_file.reset();
    info_drawing.clear();
    if (drawing == nullptr || info_path == nullptr)
        return PLNDR_ERR_NULL;
    if (mode != 1 && mode != 2)
        return PLNDR_ERR_BAD_MODE;
    if (!library_ready)
        initialise(nullptr);
    std::string path = trimmed(drawing);
    // A longer path would be cut to fit the engine's and name another file.
    if (path.size() >= static_cast<size_t>(PATH_SIZE)) {
        log_line("Error: the drawing's path is too long: ", path.c_str());
        return PLNDR_ERR_PATH_TOO_LONG;
    }
    if (platform_path_kind_of(path.c_str()) != PLATFORM_PATH_FILE) {
        log_line("Error: the drawing does not exist: ", path.c_str());
        return PLNDR_ERR_NO_DRAWING;
    }
    reset_drawing_state(0);
    copy_bounded(drawing_input_path, path.c_str(), PATH_SIZE - 1);
    if (read_drawing_header(0) != 0) {
        log_line("Error: the drawing cannot be read: ", path.c_str());
        reset_drawing_state(0);
        return PLNDR_ERR_BAD_DRAWING;
    }
    info_file.reset(std::fopen(info_path, mode == 1 ? "w" : "a"));
    if (!info_file) {
        log_line("Error: the information file cannot be made: ", info_path);
        return PLNDR_ERR_INFO_FILE;
    }
    info_drawing = path;
    return PLNDR_OK;
}

// One kind into the information file; the count is set in every case.
extern "C" int pdr_info(int kind, char *text, int flags, double *values, int value_count, int *count)
{
    int found = 0;
    if (count != nullptr)
        *count = 0;
    if (kind == PLNDR_INFO_TEXT || kind == PLNDR_INFO_XDATA) {
        if (text == nullptr)
            return PLNDR_ERR_NULL;
    }
    if (kind != PLNDR_INFO_LAYERS && kind != PLNDR_INFO_APPS && kind != PLNDR_INFO_XDATA &&
        kind != PLNDR_INFO_BLOCKS && kind != PLNDR_INFO_TAGS && kind != PLNDR_INFO_EXTENTS &&
        kind != PLNDR_INFO_TEXT)
        return PLNDR_ERR_BAD_MODE;
    if (!info_file || info_drawing.empty())
        return PLNDR_ERR_NOT_OPEN;
    select_info_drawing();
    int result = PLNDR_OK;
    switch (kind) {
    case PLNDR_INFO_LAYERS: result = info_layers(flags, &found); break;
    case PLNDR_INFO_APPS: result = info_apps(flags, &found); break;
    case PLNDR_INFO_XDATA: result = info_xdata(text, flags, &found); break;
    case PLNDR_INFO_BLOCKS: result = info_blocks(flags, &found); break;
    case PLNDR_INFO_TAGS: result = info_tags(&found); break;
    case PLNDR_INFO_EXTENTS: result = info_extents(values, value_count, &found); break;
    default: result = info_write(text); break;
    }
    if (count != nullptr)
        *count = result == PLNDR_OK ? found : 0;
    return result;
}
