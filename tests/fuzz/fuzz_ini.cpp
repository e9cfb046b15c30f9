// Fuzz target of the INI engine: any bytes parse; edits named by the input apply; a value written reads back
// as written; and a rewritten file settles: reading and writing it again changes nothing more (the first
// rewrite may still tidy what the reader drops, such as control characters or a stray byte-order mark).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/ini_engine.h"

namespace {

// The input is "<ini text>\0<section>\0<key>\0<value>": the text is parsed, then key=value written.
std::string take_field(const uint8_t *&data, size_t &size)
{
    std::string field;
    while (size > 0) {
        uint8_t c = *data++;
        --size;
        if (c == 0)
            break;
        field.push_back(static_cast<char>(c));
    }
    return field;
}

// Names and values a user can type: control characters (other than tab) are left out of the write checks,
// since the reader takes some of them (Ctrl-Z, the old end-of-file mark) as line noise.
bool typable(const std::string &field)
{
    for (unsigned char c : field)
        if (c < 0x20 && c != '\t')
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text = take_field(data, size);
    std::string section = take_field(data, size);
    std::string key = take_field(data, size);
    std::string value = take_field(data, size);

    ini_document doc;
    ini_parse(text, doc);
    std::string probe;
    ini_doc_read(doc, section.c_str(), key.c_str(), probe);

    bool checked = typable(section) && typable(key) && typable(value);
    if (ini_doc_write(doc, section.c_str(), key.c_str(), value.c_str()) == 1 && checked) {
        std::string back;
        if (!ini_doc_read(doc, section.c_str(), key.c_str(), back))
            std::abort();
        if (back != value)
            std::abort();
    }
    ini_document again;
    ini_parse(ini_serialise(doc), again);
    std::string settled = ini_serialise(again);
    ini_document third;
    ini_parse(settled, third);
    if (ini_serialise(third) != settled)
        std::abort();

    ini_doc_delete_key(again, section.c_str(), key.c_str());
    ini_doc_delete_section(again, section.c_str());
    (void)ini_serialise(again);
    return 0;
}
