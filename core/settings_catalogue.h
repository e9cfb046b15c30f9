// The settings catalogue: one const row per key of the program settings file, with its section, type,
// default, the rule applied when it is read, where it lives, and when it is read and written. The reader,
// the writer, settings_reset and the tests all walk these rows.
#ifndef PLANDOR_CORE_SETTINGS_CATALOGUE_H
#define PLANDOR_CORE_SETTINGS_CATALOGUE_H

#include "core/settings.h"

// How a value is stored and read.
enum setting_type : int {
    SETTING_INT,          // int, read with profile_get_int, written "%d"
    SETTING_DOUBLE,       // double, read with profile_get_double, written "%lf"
    SETTING_TEXT,         // char buffer of `size` bytes
    SETTING_TEXT_DOUBLE,  // double read as a text of at most 31 characters and converted; written "%lf"
};

// The rule applied after a value is read (ints only unless said).
enum setting_rule : int {
    RULE_NONE,
    RULE_CLAMP,           // kept in lo..hi
    RULE_OUTSIDE_GIVES,   // a value outside lo..hi becomes `replacement`
    RULE_SHAPE_TYPE,      // a shape type that the program does not know becomes the default
    RULE_EMPTY_FIRST,     // text: the buffer is emptied before the read (default "")
};

// When settings_load reads a row; rows of a phase are read in catalogue order.
enum setting_read_phase : int {
    READ_NEVER,           // only written (ver, rev)
    READ_BY_CODE,         // read by a step of its own (DefsDir, TmpDir, Editor's second read ...)
    READ_PLNDR_FIRST,     // [plndr] BackConvert .. PointAttribsCriteria
    READ_PROJECTION,      // [Projection], while SupportProjections is 1
    READ_PLNDR_OUTPUT,    // [plndr] xyzExtension .. ShapeType
    READ_PLNDR_FILTERS,   // [plndr] trace, Log, Pens, TransAllPens .. HideFrozenLayersInFilter
    READ_PLNDR_LAST,      // [plndr] OutputClosingVertex .. EntAttribsInsert, Editor, SaveFileType
    READ_FILTERS,         // [Filters]
    READ_LAST_TRANS,      // [LastTrans], by read_last_translation
};

// When a row is written back.
enum setting_write_when : int {
    WRITE_NEVER,          // set by editing the file
    WRITE_AT_EXIT,        // by settings_save, in the order of write_order
    WRITE_BY_DIALOG,      // by the dialog that changes it (settings_write_key)
    WRITE_AFTER_RUN,      // at the end of each translation (write_last_translation)
    WRITE_WHEN_REPLACED,  // DefsDir: when the folder was missing
};

struct setting_def {
    const char *section;        // INI section
    const char *key;            // INI key
    setting_type type;
    int *int_value;             // SETTING_INT
    double *double_value;       // SETTING_DOUBLE, SETTING_TEXT_DOUBLE
    char *text_value;           // SETTING_TEXT
    int size;                   // SETTING_TEXT: buffer size in bytes
    int int_default;
    double double_default;
    const char *text_default;   // SETTING_TEXT and SETTING_TEXT_DOUBLE
    int default_is_current;     // 1: a missing key keeps the variable's current value (no start default)
    setting_rule rule;
    int lo, hi, replacement;    // range of RULE_CLAMP and RULE_OUTSIDE_GIVES
    setting_read_phase read_phase;
    setting_write_when write_when;
    int write_order;            // WRITE_AT_EXIT: position in the exit writes (1 first)
};

extern const setting_def settings_catalogue[];
extern const int settings_catalogue_count;

// One entity-kind switch: its key and the defaults per class.
struct class_switch_def {
    const char *key;
    int (*values)[OUTPUT_CLASS_COUNT];
    int defaults[OUTPUT_CLASS_COUNT];
    unsigned forced_off;        // bit c set: always 0 for class c
};
extern const class_switch_def class_switch_catalogue[ENTITY_SWITCH_COUNT];

// One class option: the class whose section holds it, key, variable, default.
struct class_option_def {
    int class_index;
    const char *key;
    int *value;
    int default_value;
    int ignore_key;             // 1: defaults to 0 when read from a per-drawing settings file
};
extern const class_option_def class_option_catalogue[];
extern const int class_option_count;

// One output-name suffix: key and default, in index order 1..17, and its shape type.
struct suffix_def {
    const char *key;
    const char *default_suffix;
    int shape_type;
};
extern const suffix_def suffix_catalogue[SUFFIX_COUNT];

// The row of section and key (compared without regard to case); null when there is none.
const setting_def *settings_find(const char *section, const char *key);
// Sets a row's variable to its default.
void setting_set_default(const setting_def *row);
// Reads a row from the current profile file (section already selected) and applies its rule.
void setting_read(const setting_def *row);
// Writes a row's value into the current profile file (section already selected).
void setting_write(const setting_def *row);

#endif
