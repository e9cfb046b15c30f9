// INI engine: reads and writes Windows private-profile files with the same rules as the system's own
// functions, in every build. One file at a time is cached and written back whole, through a temporary file and
// a rename, when another file is taken up, on an explicit flush and at exit.
//
// Design notes.
// - A document keeps every line of its file (comments, blank lines, unreachable lines before the first section),
//   so a rewrite changes only the lines that were edited, added or deleted.
// - Lookups go through hash maps of case-folded names: the first section of a name and the first key of a name
//   in it. Parsing is one pass and a lookup is constant time, so a file of thousands of keys reads in linear time.
// - Deleted lines and sections are marked, not erased, so the indices in the maps stay valid. Later lines and
//   sections of a name already seen are listed apart; deleting the first one uncovers the next at no cost.
#ifndef PLANDOR_CORE_INI_ENGINE_H
#define PLANDOR_CORE_INI_ENGINE_H

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

constexpr size_t INI_NOT_KEY = static_cast<size_t>(-1);  // ini_line.name_length of a comment or blank line
constexpr size_t INI_NO_VALUE = static_cast<size_t>(-1); // ini_line.value_offset of a key line without "="

// One line of a section.
struct ini_line {
    std::string text;     // the line trimmed of surrounding white space, as it is written back ("" when blank)
    size_t name_length;   // characters of the key name at the start of text; INI_NOT_KEY when not a key line
    size_t value_offset;  // offset of the value in text; INI_NO_VALUE when the line has no "="
    bool deleted;         // removed by a write; skipped when written back
};

// One section: its header line and the lines up to the next header.
struct ini_section {
    std::string header;        // the header line as in the file ("[plndr]"); empty for the lines before any section
    std::vector<ini_line> lines; // the section's lines, blank lines inside it included
    int trailing_blanks;       // blank lines after the last line, kept so new keys go before them
    bool deleted;              // removed with all its lines
    bool appended;             // created by a write: written after a separating blank line
    std::unordered_map<std::string, size_t> key_index; // folded key name -> index of its first live line
    std::unordered_map<std::string, std::vector<size_t>> later_keys; // folded name -> its later lines, in order
};

// A parsed INI text. sections[0] holds the lines before the first section header, which no lookup reaches.
struct ini_document {
    std::vector<ini_section> sections;  // in file order
    std::unordered_map<std::string, size_t> section_index; // folded section name -> first live section
    std::unordered_map<std::string, std::vector<size_t>> later_sections; // folded name -> later sections, in order
    bool utf8_bom;               // the text began with a UTF-8 byte-order mark, written back as found
};

// The name as the engine compares names: ASCII and Windows-1252 capitals folded to small letters.
std::string ini_fold_name(const char *name, size_t length);

// Parses an INI text (LF, CR LF or CR line ends) into doc, replacing its contents. Cannot fail.
void ini_parse(const std::string &text, ini_document &doc);
// The document as a file text with CR LF line ends.
std::string ini_serialise(const ini_document &doc);

// Looks key up in the first section named section (names trimmed of surrounding blanks, compared without
// regard to case). True when the key exists with a value; value then receives it with one pair of
// surrounding quotes (' or ") removed. False for a missing section or key, an empty key name, and a key line
// without "=".
bool ini_doc_read(const ini_document &doc, const char *section, const char *key, std::string &value);
// Writes key=value into the first section of that name, replacing an existing key in place (keeping the
// spelling of its name), else appending the key to the section, else appending the section at the end.
// Values that would not read back as given (surrounding blanks, surrounding quotes) are written quoted.
// Returns 0 without a change for an empty key, a key that would read back as a section or a comment
// (beginning with "[" or ";", containing "="), and line breaks in section, key or value; else 1.
int ini_doc_write(ini_document &doc, const char *section, const char *key, const char *value);
// Deletes the first key of that name in the first section of that name. 1 when a line was deleted, else 0.
int ini_doc_delete_key(ini_document &doc, const char *section, const char *key);
// Deletes the first section of that name with all its lines. 1 when a section was deleted, else 0.
int ini_doc_delete_section(ini_document &doc, const char *section);

// File level: the cached document of file, loaded when another file (or none) was cached; a missing or
// unreadable file reads as an empty one.
// Reads as ini_doc_read on the file.
bool ini_read(const char *file, const char *section, const char *key, std::string &value);
// The private-profile write: key and value null flush everything; a null key deletes the section; a null
// value deletes the key; otherwise ini_doc_write. Returns 1 on success; 0 for a refused key or value and for
// a write to a missing file whose folder does not exist. Deleting what is not there succeeds.
int ini_write(const char *file, const char *section, const char *key, const char *value);
// Takes file up as the cached one (writing the pending changes of the previous file) and reloads it when it
// was changed on disk since it was read and has no pending changes. Called when a caller selects a file.
void ini_select(const char *file);
// Writes the pending changes of file, if it is the cached one. 1 when written or nothing was pending, 0 when
// the file could not be written (the changes stay pending).
int ini_flush(const char *file);
// Writes the pending changes of the cached file. 1 when written or nothing was pending, else 0.
int ini_flush_all();
// Writes the pending changes and forgets the cached document: the next access reads the file again.
void ini_reset();

#endif
