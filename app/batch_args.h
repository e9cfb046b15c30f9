// Batch command lines: the tokenizer of a command line, the reader of batch command files, the expansion of
// one command line into one internal command per output shape type, the switches that act on the whole run,
// and, just before a command runs, its check and the application of its switches to the settings; the batch
// log. The batch run itself is batch_run.h.
#ifndef PLANDOR_APP_BATCH_ARGS_H
#define PLANDOR_APP_BATCH_ARGS_H

#include <cstdio>
#include <string>
#include <vector>

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int MAX_ARGUMENTS = 1024;        // tokens of one command line, arguments of one command
constexpr int MAX_TOKEN_LENGTH = 511;      // characters of one token
constexpr int COMMAND_LINE_SIZE = 1024;    // a joined command-file line: at most 1023 characters
constexpr int NAME_LIST_CAPACITY = 255;    // names of an /AD=, /AN=, /AXD=, /AXN= list
constexpr int NAME_LIST_LENGTH = 31;       // characters of one listed name
constexpr int SHAPE_WORD_COUNT = 17;       // entries of shape_type_words
constexpr int APPID_SIZE = 256;            // the XDATA application name: 255 characters

// Results of validate_command and prepare_command.
enum batch_command_code : int {
    BATCH_SKIP = -1,                // empty command or a comment
    BATCH_FILE_MISSING = -5,        // the input drawing does not exist
    BATCH_BAD_EXTENSION = -18,      // the input is not .dxf or .dwg
    BATCH_FORMAT_ERROR = -20,       // switches only
    BATCH_SWITCHES_AND_FILE = -21,  // '@' inside a command while no command file is in use
    BATCH_PATH_TOO_LONG = -23,      // an input or output name does not fit a path
};

// Selection modes of select_attrib_tags and select_xdata_fields.
enum name_selection_mode : int {
    SELECT_LISTED_TOO = 1,   // the listed ones in addition
    SELECT_ONLY_LISTED = 2,  // only the listed ones
    SELECT_ALL = 3,          // every one
};

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// One entry of the shape type word table (numbered 1 to 17 by position + 1).
struct shape_type_word {
    const char *word;      // the /SHP= word in upper case ("PT" ... "TEXTZX")
    int shape_type;        // ESRI shape type, or text code 2, 4, 6, 7
    int kept[3];           // kept for SaveFileType 0 (Shapefile), 1 (Surfer Blanking), 2 (XYZ text)
};
extern const shape_type_word shape_type_words[SHAPE_WORD_COUNT];

// One internal command: "/SHP=WORD", the line's other switches, the input name, the output name(s).
struct batch_command {
    std::vector<std::string> argv; // at most MAX_ARGUMENTS arguments
    int SaveFileType;              // output format of the command's line
    int DataFormat;                // XYZ line layout of the line
    int XYZFileHeader;             // XYZ header line of the line
    int line_number;               // command-file line it came from (0: the program's command line)
};

// The command table and the batch flags of the run.
struct batch_settings_rec {
    std::vector<batch_command> commands; // the expanded commands, in order
    int next_index;                      // the next command prepare_command takes
    int batch_mode;                      // the program runs with arguments
    int command_file;                    // the arguments name a command file
    int entity_mask;                     // /E= of the command being prepared (0: none)
    int clip_method_set;                 // /RG_FLAGS= of that command chose a clipping method (0: none)
    int over_long_lines;                 // command-file lines refused as too long
};
extern batch_settings_rec batch_settings;

// A list of names given to a selection switch.
struct name_list_rec {
    int count;                                         // names in use
    char names[NAME_LIST_CAPACITY][NAME_LIST_LENGTH + 1]; // the names, blanks inside turned into '_'
};
extern name_list_rec attrib_name_list; // /AD=, /AN=
extern name_list_rec xdata_name_list;  // /AXD=, /AXN=

// What a command needs from the conversion engine, installed by the program (tests install fakes). Null
// members are skipped; null counters count nothing.
struct batch_engine_hooks_rec {
    void (*reset_drawing_state)(int force_per_layer); // the per-command resets of the run driver
    int (*keep_drawing_for_next_command)(const char *input); // the open drawing's copy survives that reset
    void (*keep_drawing_after_run)(int on);           // 1: the next command reads the same drawing
    void (*reset_run_state)();
    void (*set_run_paths)(const char *input, const char *output); // the run's input and output paths
    void (*set_per_layer)(int on);                    // one output per layer for this command
    int (*collect_attrib_tags)();                     // the drawing's ATTRIB tags; their count
    const char *(*attrib_tag_name)(int index);
    void (*select_attrib_tag)(int index, int on);
    void (*set_xdata_switch)(int on);                 // XDATA columns for this command
    int (*build_xdata_fields)(const char *appid, int layout); // the application's fields; their count
    const char *(*xdata_field_name)(int index);
    void (*select_xdata_field)(int index, int on);
    int (*load_drawing_for_display)(void *window);    // 0 or a negative code
    int (*check_entity_selection)();                  // the entity-kind check before a run (1: none on)
    int (*run_conversion)(void *window);              // 0 or a negative code
    int *source_files;                                // drawings translated in this run
    int *output_files;                                // output files written in this run
    int *warnings;                                    // warnings raised in this run
};
extern batch_engine_hooks_rec batch_engine_hooks;

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

extern char batch_input_path[PATH_SIZE];   // input of the command being run (validate_command)
extern char batch_output_path[PATH_SIZE];  // its output, "" when the command names none
extern char batch_xdata_appid[APPID_SIZE]; // /AXI: the XDATA application name
extern int batch_xdata_format;             // /AXF=: the XDATA layout (1..5)
extern char batch_log_path[PATH_SIZE];     // the log file: the program's path with the extension "log"

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Puts the command table, flags, name lists and paths back to their start. Tests call it first.
void batch_args_reset();

// 1 when the argument is a switch: it begins with '/' or '-'. Where '/' also begins absolute paths (POSIX),
// an argument with a second '/' before any '=', or one that names an existing file or folder, is a path.
int batch_is_switch(const std::string &argument);
// Splits text into at most 1024 tokens of at most 511 characters (quotes as the command line has them).
int split_command_line(const char *text, std::vector<std::string> &arguments);

// Entry from start-up with the program's arguments: expands them or the command file they name. 0, or 1
// when the command file cannot be opened (the error has been shown).
int parse_program_arguments(const std::vector<std::string> &arguments);
// 1 when the first argument names a command file ("@name", or longer than 4 characters ending in "pdr").
int names_command_file(const std::string &first_argument);
// Reads one logical line of a command file into line (COMMAND_LINE_SIZE bytes): leading blanks skipped, a
// CR before a line feed dropped, "\" at the end of a line joins the next. Its length, -1 at end of file,
// or -2 for a line longer than 1023 characters (read to its end and not returned).
int read_joined_line(std::FILE *file, char *line, int *physical_lines);
// Opens a command file for reading (text), past a UTF-8 byte order mark; null when it cannot be opened
// (errno kept).
std::FILE *open_command_file(const std::string &name);
// The next command line of a command file that is not a comment, into line (COMMAND_LINE_SIZE bytes), with
// the number of its first physical line. Over-long lines are reported and passed over. Its length, or -1
// at the end (end of file or an empty line).
int next_command_line(std::FILE *file, char *line, int *physical_lines, int *line_number);
// Expands every line of an open command file up to the first empty line.
void read_command_file(std::FILE *file);
// Expands one command line into commands (one per kept shape type).
void expand_command_line(const std::vector<std::string> &arguments, int line_number);
// The indices of the input (first argument that is not a switch) and the output (the second); -1 when
// absent. Arguments beginning with ';' are passed over.
void find_input_output_args(const std::vector<std::string> &arguments, int *input, int *output);
// Appends the command of one shape word (1..17) made from a line's arguments; type_count is the number of
// kept types of the line (with two or more, output names get the type's suffix).
void add_command(const std::vector<std::string> &arguments, int word_number, int type_count, int line_number);
// Applies a switch that acts on the whole run (/LOG=, /N, /X, /H). 1 when it was one.
int apply_global_switch(const std::string &argument);
// The output name of a command for a shape word (1..17): name without extension + the type's suffix + the
// extension of SaveFileType.
std::string make_typed_output_name(const std::string &name, int word_number);

// Prepares the command at the next index (format, check, resets, switches) and advances the index. 0, or
// the check's negative code.
int prepare_command();
// Checks a command; 0 when it can run (batch_input_path, batch_output_path set), else a negative code after
// its message.
int validate_command(const batch_command &command);
// Writes the command's switches into the settings. 0, or -1 for a command file named among the switches.
int apply_switches(const batch_command &command);
// The pattern list on the drawing's layer table in the mode (layer_pattern_mode), with its log table.
void apply_layer_filter(int mode);
// /SHP= value: sets ShapeType, 3D and the exploded-text switch, and the derived output values.
void parse_shape_type_switch(const char *value);
// /E= mask (n >= 1) on the entity-kind switches of the current output class.
void set_entity_type_mask(int mask);
// /AE= mask (n >= 0) on the standard column mask of the current output kind.
void set_standard_attrib_mask(int mask);
// Splits a comma list into list (at most 255 names of at most 31 characters, blanks inside become '_').
void parse_name_list(const char *value, name_list_rec &list);
// Selects ATTRIB tags / XDATA fields through the engine hooks in the mode (name_selection_mode).
void select_attrib_tags(int mode);
void select_xdata_fields(int mode);

// The log file path (program path with "log") into batch_log_path.
void batch_log_path_init();
// Opens the log when `Log` is on and it is not open: "Start: ...", and the banner lines with HideBatch.
void open_log_file();
// Batch mode on, `Log` 2, open_log_file.
void start_batch_log();

#endif
