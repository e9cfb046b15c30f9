// The program's string table: every message text the front end loads by number, shared by the native batch
// program and the Win32 front end, and the loaders that copy a text into one of three independent buffers.
// The texts live in resources/plandor.rc alone; the build makes this module's table from it.
// Texts the core owns itself (folder checks, the viewer message) are answered by the core's own table.
#ifndef PLANDOR_APP_STRINGS_H
#define PLANDOR_APP_STRINGS_H

// ---------------------------------------------------------------------------------------------------------
// Constants: string numbers
// ---------------------------------------------------------------------------------------------------------

enum string_id : int {
    STR_WARNING = 8,                  // "Warning"
    STR_PROGRAM_NAME = 10,            // "Plandor"
    STR_BANNER = 12,                  // first banner line: program name, version, revision
    STR_BANNER_COPYRIGHT = 30,        // second banner line: the build year
    STR_BAD_EXTENSION_SHORT = 58,     // input extension error for the error box
    STR_FILE_MISSING = 135,           // "File does not exist. ( %s )\n\n"
    STR_SWITCHES_AND_FILE = 137,      // switches and a command file on one command line
    STR_COMMAND_LINE_FORMAT = 175,    // "Error: Command line format incorrect"
    STR_COMMAND_FILE_OPEN = 179,      // "Error: Unable to open command file %s"
    STR_TRANSLATED_SUMMARY = 199,     // "\nTranslated %d source files to %d output files.\n Press Exit to finish."
    STR_BAD_EXTENSION = 276,          // the command line's input extension message
    STR_WARNING_COUNTS = 325,         // "Warnings = %d.  Errors = %d."
    STR_QUOTE_HINT = 358,             // how to quote a path with blanks
    STR_PEN_OUT_OF_RANGE = 370,       // the /P= warning
    // Texts of the dialogs and the engine, numbered as the Windows resource table numbers them.
    STR_ERROR = 7,
    STR_PROCESSING = 37,
    STR_SELECT_FILE = 43,
    STR_USER_CANCELLATION = 45,
    STR_OUTPUT_OPEN_FAILED = 49,
    STR_VERSION = 52,
    STR_SAVE_NONAME = 77,
    STR_CANCEL_OR_OPEN_FAILED = 79,
    STR_SAVE_PREFIX = 74,             // "Save " in front of the output name on the Save button
    STR_REPLACE_OUTPUT = 81,
    STR_SAVE = 82,
    STR_REPLACE_OUTPUT_AS = 87,
    STR_SAVE_AS = 88,
    STR_ATTRIBUTE_SELECTION_ERROR = 126,
    STR_ONE_COMPONENT = 130,
    STR_DRAWING_FILTER = 147,
    STR_OUTPUT_FILTER = 148,
    STR_XDATA_FIELD_COUNT = 157,
    STR_CHECK_LAST_POINTS = 158,
    STR_INSERTS_FIRST = 181,
    STR_INSERTS_NEEDED = 182,
    STR_INSERTS_ENABLED = 183,
    STR_INSERTS_NOT_ENABLED = 184,
    STR_NO_ENTITIES_STATUS = 185,
    STR_NO_ENTITIES = 186,
    STR_NO_PRIMARY_ENTITIES = 190,
    STR_PARALLEL_TOLERANCE = 192,
    STR_FIELD_NAME_BLANK = 194,
    STR_FIELD_NAME_LENGTH = 195,
    STR_DUPLICATE_FIELD = 197,
    STR_FONT_MAPPING_QUESTION = 204,
    STR_FONT_MAPPING = 205,
    STR_MISSING_APPLICATION_FILE = 209,
    STR_APPLICATION_FILE_OPEN = 210,
    STR_VIEW_PREFIX = 247,            // "View " in front of the output name on the View button
    STR_ONE_ATTRIB_FIELD = 269,
    STR_MANUAL_OPEN_FAILED = 351,
    STR_MANUAL_CAPTION = 352,
    STR_DBF_NAME_LENGTH = 353,
    STR_ONE_ATTRIBUTE = 418,
    // Messages of this program without a number in the Windows resource table; numbered above it.
    STR_PATH_TOO_LONG = 900,          // a drawing or output name that does not fit a path
    STR_COMMAND_LINE_TOO_LONG = 901,  // a command-file line longer than a command line may be
    STR_BATCH_FAILED = 902,           // the end-of-run line that counts failed commands
    STR_COMMAND_PROGRESS = 903,       // the progress line of one command
    STR_USAGE = 904,                  // the native program's usage text
    STR_COMMAND_FAILED = 905,         // a command that was refused or failed, with its number and code
    STR_VIEW_PER_LAYER = 906,         // the View button after a run that wrote one output per layer
    STR_FONT_NOT_FOUND = 907,         // the font-locating dialog's line, with the font's name
    STR_FONT_FILTER = 908,            // the file types of the font file dialog
    STR_FONT_LOCATE_TITLE = 909,      // the font file dialog's title, with the font's name
    STR_FONT_SURE_CAPTION = 910,      // a picked font whose name differs: the caption
    STR_FONT_SURE = 911,              // ... and the question, with the picked and the requested name
    STR_FONT_ADD_PATH_CAPTION = 912,  // the picked font's folder into the search paths: the caption
    STR_FONT_ADD_PATH = 913,          // ... and the question, with the folder
    STR_TIP_MINIMIZE = 914,           // the tool tips of the three bitmap buttons
    STR_TIP_HELP = 915,
    STR_TIP_ABOUT = 916,
};

constexpr int STRING_BUFFER_SIZE = 512;     // buffers A, B and C: 511 characters
constexpr int STRING_NL_BUFFER_SIZE = 1024; // the newline buffer: a line feed and 1022 characters

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// The text of string id: the front end's table, then the core's; "" when neither has it. Never null.
const char *string_table_text(int id);
// The front end's load_string callback (core/platform.h): copies string id into buffer; its length.
int string_table_load(int id, char *buffer, int size);

// Each loads string id into its own buffer (at most 511 characters) and returns that buffer; the buffer
// stays valid until the same loader runs again.
const char *load_string(int id);
const char *load_string_b(int id);
const char *load_string_c(int id);
// A line feed followed by string id (at most 1023 characters in all), in the newline buffer.
const char *load_string_nl(int id);

#endif
