// The program's string table and its loaders.
#include "app/strings.h"

#include <cstring>

#include "core/platform.h"
#include "core/utils.h"

namespace {

struct string_entry {
    int id;
    const char *text;
};

// One entry per message, made at build time from the string table of resources/plandor.rc, the only source
// of the texts; they stand as the program has always shown them.
const string_entry string_table[] = {
#include "app/string_table.inc"
};

char buffer_a[STRING_BUFFER_SIZE];
char buffer_b[STRING_BUFFER_SIZE];
char buffer_c[STRING_BUFFER_SIZE];
char buffer_nl[STRING_NL_BUFFER_SIZE];

// Loads string id into buffer (size bytes) through the front end's loader.
const char *load_into(char *buffer, int size, int id)
{
    // A front end whose own table lacks the text (or the terminal default) falls back to this table.
    if (platform_load_string(id, buffer, size) == 0)
        copy_bounded(buffer, string_table_text(id), size - 1);
    return buffer;
}

} // namespace

const char *string_table_text(int id)
{
    for (const string_entry &entry : string_table)
        if (entry.id == id)
            return entry.text;
    return platform_builtin_string(id);
}

int string_table_load(int id, char *buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    copy_bounded(buffer, string_table_text(id), size - 1);
    return static_cast<int>(std::strlen(buffer));
}

const char *load_string(int id)
{
    return load_into(buffer_a, STRING_BUFFER_SIZE, id);
}

const char *load_string_b(int id)
{
    return load_into(buffer_b, STRING_BUFFER_SIZE, id);
}

const char *load_string_c(int id)
{
    return load_into(buffer_c, STRING_BUFFER_SIZE, id);
}

const char *load_string_nl(int id)
{
    buffer_nl[0] = '\n';
    load_into(buffer_nl + 1, STRING_NL_BUFFER_SIZE - 1, id);
    return buffer_nl;
}
