// INI engine: the document model (parse, lookup, edit, write back) and the one-file cache with its flush
// points. The rules are those of the Windows private-profile functions, so files move freely between this
// program and others that read them.
#include "core/ini_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

/*
** Names: trimming and case folding.
*/

// White space trimmed from every line, around "=" and from requested names: blank, tab, CR, LF, VT, FF and
// ^Z (an old end-of-file mark). One set everywhere, so a name always finds the line it was written as.
static bool ini_is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}


// Case-folding table: ASCII letters and the letter pairs of Windows-1252, the ANSI code page the settings
// files are written in.
struct ini_fold_table {
    unsigned char lower[256];
    constexpr ini_fold_table() : lower{} {
        for (int i = 0; i < 256; i++)
            lower[i] = static_cast<unsigned char>(i);
        for (int c = 'A'; c <= 'Z'; c++)
            lower[c] = static_cast<unsigned char>(c + 32);
        for (int c = 0xC0; c <= 0xDE; c++)
            if (c != 0xD7) // multiplication sign, no letter
                lower[c] = static_cast<unsigned char>(c + 32);
        lower[0x8A] = 0x9A; // S caron
        lower[0x8C] = 0x9C; // OE ligature
        lower[0x8E] = 0x9E; // Z caron
        lower[0x9F] = 0xFF; // Y diaeresis
    }
};
static constexpr ini_fold_table ini_fold; // built at compile time: usable from any static initialiser

// Folded copy of the first length characters of name. Cannot fail.
std::string ini_fold_name(const char *name, size_t length) {
    std::string folded(name, length);
    for (char &c : folded)
        c = static_cast<char>(ini_fold.lower[static_cast<unsigned char>(c)]);
    return folded;
}

// A requested name trimmed of surrounding blanks.
static std::string ini_trim_name(const char *name) {
    size_t begin = 0, end = std::strlen(name);
    while (begin < end && ini_is_space(name[begin]))
        begin++;
    while (end > begin && ini_is_space(name[end - 1]))
        end--;
    return std::string(name + begin, end - begin);
}

static bool ini_has_line_break(const std::string &text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

/*
** Parsing.
*/

// A fresh section with the given header line.
static ini_section ini_new_section(const std::string &header) {
    ini_section section;
    section.header = header;
    section.trailing_blanks = 0;
    section.deleted = false;
    section.appended = false;
    return section;
}

// The section name of a header line: the text between "[" and the last "]", not trimmed.
static std::string ini_header_name(const std::string &header) {
    size_t close = header.rfind(']');
    return header.substr(1, close - 1);
}

// Registers the section at index in the document's name map; the first section of a name wins.
static void ini_index_section(ini_document &doc, size_t index) {
    std::string name = ini_header_name(doc.sections[index].header);
    std::string folded = ini_fold_name(name.data(), name.size());
    if (!doc.section_index.emplace(folded, index).second)
        doc.later_sections[folded].push_back(index);
}

// Registers the key line at index in its section's map; the first line of a name wins.
static void ini_index_key(ini_section &section, size_t index) {
    const ini_line &line = section.lines[index];
    if (line.name_length == INI_NOT_KEY || line.name_length == 0)
        return; // an empty name is never found
    std::string folded = ini_fold_name(line.text.data(), line.name_length);
    if (!section.key_index.emplace(folded, index).second)
        section.later_keys[folded].push_back(index);
}

// Classifies a trimmed, non-empty line of a section: comment, key with value, key without value.
static ini_line ini_make_line(std::string text) {
    ini_line line;
    line.deleted = false;
    line.value_offset = INI_NO_VALUE;
    if (text.empty() || text[0] == ';') {
        line.name_length = INI_NOT_KEY;
    } else {
        size_t equals = text.find('=');
        size_t name_end = (equals == std::string::npos) ? text.size() : equals;
        while (name_end > 0 && ini_is_space(text[name_end - 1]))
            name_end--;
        line.name_length = name_end;
        if (equals != std::string::npos) {
            size_t value = equals + 1;
            while (value < text.size() && ini_is_space(text[value]))
                value++;
            line.value_offset = value;
        }
    }
    line.text = std::move(text);
    return line;
}

// Appends count blank lines to a section.
static void ini_add_blank_lines(ini_section &section, int count) {
    for (int i = 0; i < count; i++)
        section.lines.push_back(ini_make_line(std::string()));
}

// Parses text into doc in one pass. Cannot fail: every line is kept, whatever it holds.
void ini_parse(const std::string &text, ini_document &doc) {
    doc.sections.clear();
    doc.section_index.clear();
    doc.later_sections.clear();
    doc.utf8_bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    doc.sections.push_back(ini_new_section(std::string()));

    size_t pos = doc.utf8_bom ? 3 : 0;
    int pending_blanks = 0;
    while (pos < text.size()) {
        // Step 1: cut one line at LF, CR LF or CR and trim it.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        size_t begin = pos;
        size_t stop = end;
        pos = end;
        if (pos < text.size() && text[pos] == '\r')
            pos++;
        if (pos < text.size() && text[pos] == '\n' && (pos == end || text[pos - 1] == '\r'))
            pos++;
        while (begin < stop && ini_is_space(text[begin]))
            begin++;
        while (stop > begin && ini_is_space(text[stop - 1]))
            stop--;
        if (begin == stop) {
            pending_blanks++;
            continue;
        }
        // Step 2: a section header starts a new section; anything else joins the current one.
        std::string line(text, begin, stop - begin);
        if (line[0] == '[' && line.find(']') != std::string::npos) {
            doc.sections.back().trailing_blanks = pending_blanks;
            pending_blanks = 0;
            doc.sections.push_back(ini_new_section(line));
            ini_index_section(doc, doc.sections.size() - 1);
            continue;
        }
        ini_section &section = doc.sections.back();
        ini_add_blank_lines(section, pending_blanks);
        pending_blanks = 0;
        section.lines.push_back(ini_make_line(std::move(line)));
        ini_index_key(section, section.lines.size() - 1);
    }
    doc.sections.back().trailing_blanks = pending_blanks;
}

/*
** Writing back.
*/

// The document as a file text, CR LF after every line. Cannot fail.
std::string ini_serialise(const ini_document &doc) {
    std::string out;
    if (doc.utf8_bom)
        out = "\xEF\xBB\xBF";
    bool last_blank = true; // nothing written yet: no separator needed
    for (size_t s = 0; s < doc.sections.size(); s++) {
        const ini_section &section = doc.sections[s];
        if (section.deleted)
            continue;
        if (s > 0) {
            if (section.appended && !last_blank)
                out += "\r\n";
            out += section.header;
            out += "\r\n";
            last_blank = false;
        }
        for (const ini_line &line : section.lines) {
            if (line.deleted)
                continue;
            out += line.text;
            out += "\r\n";
            last_blank = line.text.empty();
        }
        for (int i = 0; i < section.trailing_blanks; i++) {
            out += "\r\n";
            last_blank = true;
        }
    }
    return out;
}

/*
** Lookup and edits.
*/

// Index of the first live section named name (already trimmed), or -1.
static long ini_find_section(const ini_document &doc, const std::string &name) {
    auto it = doc.section_index.find(ini_fold_name(name.data(), name.size()));
    return it == doc.section_index.end() ? -1 : static_cast<long>(it->second);
}

// Index of the first live line with key name (already trimmed) in section, or -1.
static long ini_find_key(const ini_section &section, const std::string &name) {
    auto it = section.key_index.find(ini_fold_name(name.data(), name.size()));
    return it == section.key_index.end() ? -1 : static_cast<long>(it->second);
}

bool ini_doc_read(const ini_document &doc, const char *section, const char *key, std::string &value) {
    if (!section || !key)
        return false;
    std::string key_name = ini_trim_name(key);
    if (key_name.empty())
        return false;
    long s = ini_find_section(doc, ini_trim_name(section));
    if (s < 0)
        return false;
    const ini_section &sec = doc.sections[static_cast<size_t>(s)];
    long k = ini_find_key(sec, key_name);
    if (k < 0)
        return false;
    const ini_line &line = sec.lines[static_cast<size_t>(k)];
    if (line.value_offset == INI_NO_VALUE)
        return false;
    size_t length = line.text.size() - line.value_offset;
    const char *text = line.text.data() + line.value_offset;
    // One pair of matching quotes around the value is removed on read only.
    if (length >= 2 && (text[0] == '"' || text[0] == '\'') && text[length - 1] == text[0])
        value.assign(text + 1, length - 2);
    else
        value.assign(text, length);
    return true;
}

// True when a key name cannot be stored so that it reads back as the same key.
static bool ini_key_refused(const std::string &key) {
    return key.empty() || key[0] == '[' || key[0] == ';' || key.find('=') != std::string::npos ||
           ini_has_line_break(key);
}

// The value as it must stand in the file to read back unchanged: reading strips surrounding white space and
// one pair of surrounding quotes, so such values are put in double quotes.
static std::string ini_stored_value(const char *value) {
    std::string text(value);
    size_t n = text.size();
    bool needs_quotes = n > 0 && (ini_is_space(text[0]) || ini_is_space(text[n - 1]) ||
                                  (n >= 2 && (text[0] == '"' || text[0] == '\'') && text[n - 1] == text[0]));
    return needs_quotes ? "\"" + text + "\"" : text;
}

int ini_doc_write(ini_document &doc, const char *section, const char *key, const char *value) {
    if (!section || !key || !value)
        return 0;
    std::string section_name = ini_trim_name(section);
    std::string key_name = ini_trim_name(key);
    if (ini_key_refused(key_name) || ini_has_line_break(section_name) || std::strpbrk(value, "\r\n"))
        return 0;
    std::string stored = ini_stored_value(value);

    // Step 1: the section, appended at the end when missing.
    long s = ini_find_section(doc, section_name);
    if (s < 0) {
        doc.sections.push_back(ini_new_section("[" + section_name + "]"));
        doc.sections.back().appended = true;
        s = static_cast<long>(doc.sections.size() - 1);
        ini_index_section(doc, static_cast<size_t>(s));
    }
    ini_section &sec = doc.sections[static_cast<size_t>(s)];

    // Step 2: replace the key's value in place, keeping the stored spelling of its name.
    long k = ini_find_key(sec, key_name);
    if (k >= 0) {
        ini_line &line = sec.lines[static_cast<size_t>(k)];
        line.text.resize(line.name_length);
        line.text += '=';
        line.text += stored;
        line.value_offset = line.name_length + 1;
        return 1;
    }

    // Step 3: a new key goes after the section's last line, before its trailing blank lines.
    sec.lines.push_back(ini_make_line(key_name + "=" + stored));
    ini_index_key(sec, sec.lines.size() - 1);
    return 1;
}

// After the first line or section of a name was deleted, the next one of that name (if any) comes first.
static void ini_uncover_next(std::unordered_map<std::string, size_t> &first,
                             std::unordered_map<std::string, std::vector<size_t>> &later, const std::string &folded) {
    auto it = later.find(folded);
    if (it == later.end())
        return;
    first.emplace(folded, it->second.front());
    it->second.erase(it->second.begin());
    if (it->second.empty())
        later.erase(it);
}

int ini_doc_delete_key(ini_document &doc, const char *section, const char *key) {
    if (!section || !key)
        return 0;
    std::string key_name = ini_trim_name(key);
    long s = ini_find_section(doc, ini_trim_name(section));
    if (key_name.empty() || s < 0)
        return 0;
    ini_section &sec = doc.sections[static_cast<size_t>(s)];
    std::string folded = ini_fold_name(key_name.data(), key_name.size());
    auto it = sec.key_index.find(folded);
    if (it == sec.key_index.end())
        return 0;
    size_t index = it->second;
    sec.lines[index].deleted = true;
    sec.key_index.erase(it);
    ini_uncover_next(sec.key_index, sec.later_keys, folded);
    return 1;
}

int ini_doc_delete_section(ini_document &doc, const char *section) {
    if (!section)
        return 0;
    std::string name = ini_trim_name(section);
    std::string folded = ini_fold_name(name.data(), name.size());
    auto it = doc.section_index.find(folded);
    if (it == doc.section_index.end())
        return 0;
    size_t index = it->second;
    doc.sections[index].deleted = true;
    doc.section_index.erase(it);
    ini_uncover_next(doc.section_index, doc.later_sections, folded);
    return 1;
}

/*
** The cached file.
*/

// What identifies the version of a file on disk, to notice changes made by others.
struct ini_file_stamp {
    bool exists;                  // the file existed when read or written
    std::uintmax_t size;          // its size in bytes
    fs::file_time_type modified;  // its modification time
};

// The one cached file. Changed by ini_use (load), the writes (dirty) and ini_flush_cached (written).
static struct {
    bool loaded;           // doc holds the file named path
    bool dirty;            // doc has changes not yet written
    bool folder_checked;   // the file's folder was found to exist (writes to a missing file need it)
    std::string path;      // the cached file, as the caller named it
    ini_file_stamp stamp;  // the file on disk when it was read or last written
    ini_document doc;      // its contents
} ini_cache;

static bool ini_exit_flush_registered = false; // ini_flush_all is registered with atexit

// The stamp of path now; exists false when it is missing or no regular file.
static ini_file_stamp ini_read_stamp(const std::string &path) {
    ini_file_stamp stamp{false, 0, fs::file_time_type()};
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(path), ec))
        return stamp;
    stamp.size = fs::file_size(fs::path(path), ec);
    if (ec)
        return stamp;
    stamp.modified = fs::last_write_time(fs::path(path), ec);
    stamp.exists = !ec;
    return stamp;
}

static bool ini_same_stamp(const ini_file_stamp &a, const ini_file_stamp &b) {
    return a.exists == b.exists && (!a.exists || (a.size == b.size && a.modified == b.modified));
}

// The whole file as text; empty when it is missing or unreadable (which reads as a file without keys).
static std::string ini_read_file(const std::string &path) {
    std::string text;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return text;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);
    return text;
}

// Writes text to path through a temporary file beside it and a rename, so that a failure at any point
// leaves the old file whole. The temporary file is created exclusively after removing a leftover one (a
// link planted under its name is removed, never followed). The file keeps its permissions. 1 on success,
// else 0 (and the temporary file removed).
static int ini_write_file(const std::string &path, const std::string &text) {
    std::string temp = path + ".~tmp";
    std::error_code ec;
    fs::remove(fs::path(temp), ec);
    FILE *file = std::fopen(temp.c_str(), "wbx");
    if (!file)
        return 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = (std::fflush(file) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    fs::file_status old_status = fs::status(fs::path(path), ec);
    if (ok && !ec && fs::is_regular_file(old_status))
        fs::permissions(fs::path(temp), old_status.permissions(), ec);
    ec.clear();
    if (ok)
        fs::rename(fs::path(temp), fs::path(path), ec);
    if (!ok || ec) {
        fs::remove(fs::path(temp), ec);
        return 0;
    }
    return 1;
}

// Writes the cached document when it has pending changes. 1 when written or clean, else 0.
static int ini_flush_cached() {
    if (!ini_cache.loaded || !ini_cache.dirty)
        return 1;
    if (!ini_write_file(ini_cache.path, ini_serialise(ini_cache.doc)))
        return 0;
    ini_cache.dirty = false;
    ini_cache.stamp = ini_read_stamp(ini_cache.path);
    return 1;
}

// Reads file into the cache, replacing what it held.
static void ini_load(const char *file) {
    ini_cache.path = file;
    ini_cache.stamp = ini_read_stamp(ini_cache.path);
    ini_parse(ini_read_file(ini_cache.path), ini_cache.doc);
    ini_cache.loaded = true;
    ini_cache.dirty = false;
    ini_cache.folder_checked = false;
}

// The cached document of file, taking the file up when another one is cached. Pending changes of the other
// file are written first; if that fails they are lost, as when the system's own cache fails to write.
static ini_document &ini_use(const char *file) {
    if (!ini_cache.loaded || ini_cache.path != file) {
        ini_flush_cached();
        ini_load(file);
    }
    return ini_cache.doc;
}

// Marks the cache changed and makes sure it reaches disk at exit.
static void ini_mark_dirty() {
    ini_cache.dirty = true;
    if (!ini_exit_flush_registered) {
        ini_exit_flush_registered = true;
        std::atexit([] { ini_flush_all(); });
    }
}

// True when the cached file can be written: it exists, or its folder does.
static bool ini_folder_ready() {
    if (ini_cache.stamp.exists || ini_cache.folder_checked)
        return true;
    std::error_code ec;
    fs::path folder = fs::path(ini_cache.path).parent_path();
    ini_cache.folder_checked = folder.empty() || fs::is_directory(folder, ec);
    return ini_cache.folder_checked;
}

bool ini_read(const char *file, const char *section, const char *key, std::string &value) {
    if (!file)
        return false;
    return ini_doc_read(ini_use(file), section, key, value);
}

int ini_write(const char *file, const char *section, const char *key, const char *value) {
    if (!file && !section && !key && !value)
        return ini_flush_all();
    if (!file || !section)
        return 0;
    ini_document &doc = ini_use(file);
    if (!key) {
        if (ini_doc_delete_section(doc, section))
            ini_mark_dirty();
        return 1;
    }
    if (!value) {
        if (ini_doc_delete_key(doc, section, key))
            ini_mark_dirty();
        return 1;
    }
    if (!ini_folder_ready())
        return 0;
    if (!ini_doc_write(doc, section, key, value))
        return 0;
    ini_mark_dirty();
    return 1;
}

void ini_select(const char *file) {
    if (!file)
        return;
    if (ini_cache.loaded && ini_cache.path == file) {
        if (!ini_cache.dirty && !ini_same_stamp(ini_cache.stamp, ini_read_stamp(ini_cache.path)))
            ini_load(file);
        return;
    }
    ini_use(file);
}

int ini_flush(const char *file) {
    if (!file || !ini_cache.loaded || ini_cache.path != file)
        return 1;
    return ini_flush_cached();
}

int ini_flush_all() {
    return ini_flush_cached();
}

void ini_reset() {
    ini_flush_cached();
    ini_cache.loaded = false;
    ini_cache.dirty = false;
    ini_cache.folder_checked = false;
    ini_cache.path.clear();
    ini_cache.doc = ini_document();
}
