// Fuzz target of the user-defined tables store: any "userdefs.udf" text loads without a fault, and a table
// written back reads back with the same named fields in the same order (name, selection, type, width,
// decimals, value source, the size and parent of the dependent list).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/profile.h"
#include "core/user_tables.h"
#include "core/utils.h"

namespace {

struct field_summary {
    std::string name;
    int enabled, type, width, decimals, source, count, parent;
    bool operator==(const field_summary &o) const {
        return name == o.name && enabled == o.enabled && type == o.type && width == o.width &&
               decimals == o.decimals && source == o.source && count == o.count && parent == o.parent;
    }
};

// The named fields of the working set in order; parents given by their position among the named fields.
std::vector<field_summary> named_fields() {
    int number[USER_TABLE_FIELDS];
    int k = 0;
    for (int i = 0; i < USER_TABLE_FIELDS; i++)
        number[i] = user_field_table[i].name[0] ? k++ : -1;
    std::vector<field_summary> fields;
    for (int i = 0; i < USER_TABLE_FIELDS; i++) {
        if (number[i] < 0)
            continue;
        const attrib_field_def &f = user_field_table[i];
        const userfield_defn &d = user_field_defns[i];
        int p = d.sublist.parent;
        int parent = p >= 0 && p < USER_TABLE_FIELDS ? number[p] : -1;
        int count = parent >= 0 ? d.sublist.count : 0;
        fields.push_back({f.name, f.enabled, f.type, f.width, f.decimals, d.value_source, count, parent});
    }
    return fields;
}

std::string store_path() {
    static std::string path;
    if (path.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/plandor-fuzz-udf-" + std::to_string(::getpid()) + ".udf";
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string path = store_path();
    profile_reset();
    if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    user_tables_reset();
    copy_bounded(user_tables_path, path.c_str(), PATH_SIZE - 1);
    load_user_table();
    std::vector<field_summary> before = named_fields();
    int pos = user_table_pos, prompt = user_table_prompt;
    if (user_table_name[0] && save_user_table()) {
        profile_reset();
        user_table_loaded = 0;
        load_user_table();
        std::vector<field_summary> after = named_fields();
        // A dependent list whose parent was dropped cannot come back; compare what the writer keeps.
        for (field_summary &f : before)
            if (f.source == USER_SOURCE_DEPENDENT && f.parent < 0)
                f.source = USER_SOURCE_DEFAULT;
        if (!(before == after) || pos != user_table_pos || prompt != user_table_prompt)
            std::abort();
    }
    profile_reset();
    std::remove(path.c_str());
    user_tables_path[0] = '\0';
    return 0;
}
