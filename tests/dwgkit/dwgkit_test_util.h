// Helpers of the dwgkit tests: a started toolkit on the program's file hooks, drawings written from the DXF
// builder and opened, and walks that collect what the lists hold.
#ifndef PLANDOR_TESTS_DWGKIT_TEST_UTIL_H
#define PLANDOR_TESTS_DWGKIT_TEST_UTIL_H

#include "dwgkit/dwgkit.h"
#include "engine/kit_file.h"
#include "support/dxf_builder.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The toolkit started as the program starts it; closed again by the destructor.
struct toolkit_session {
    toolkit_session()
    {
        kit_install_toolkit_hooks();
        short code = 0;
        dwgkit_init("adinit26.dat", &code);
        dwgkit_set_load_option_a();
        dwgkit_register_dwg_readers();
        dwgkit_register_dxf_readers();
        dwgkit_set_load_option_b(1);
    }
    ~toolkit_session() { dwgkit_terminate(); }
};

// Closes a drawing when the test ends.
struct drawing_closer {
    void operator()(dwgkit_drawing* d) const { dwgkit_close_drawing(d); }
};
typedef std::unique_ptr<dwgkit_drawing, drawing_closer> drawing_ptr;

// The current entity, as the engine keeps it.
struct current_entity {
    adenhd header;
    dwgkit_entity_body body;
};

// Fixture: a started toolkit and a scratch folder.
class DwgkitTest : public ScratchTest {
protected:
    toolkit_session session;

    // Writes bytes to a file of the scratch folder and opens it; null (with the toolkit's error) on failure.
    drawing_ptr open_bytes(const std::string& bytes, const std::string& name = "t.dxf")
    {
        std::string path = scratch().write(name, bytes);
        return drawing_ptr(dwgkit_open_drawing(path.c_str(), 1, 1));
    }
    drawing_ptr open_ascii(const dxf_builder& b, const char* line_end = "\n") { return open_bytes(b.ascii(line_end)); }
    drawing_ptr open_binary(const dxf_builder& b) { return open_bytes(b.binary(), "b.dxf"); }
};

// The model-space list of a drawing (null when it has none).
inline dwgkit_entity_list* model_list(dwgkit_drawing* d)
{
    dwgkit_handle space;
    if (!dwgkit_get_space_block_handle(d, 1, &space)) return nullptr;
    return dwgkit_open_block_entities(d, &space);
}

// Every entity of a list, from its start.
inline std::vector<current_entity> read_all(dwgkit_entity_list* list)
{
    std::vector<current_entity> out;
    if (!list) return out;
    dwgkit_rewind_entities(list);
    auto e = std::make_unique<current_entity>();
    while (dwgkit_next_entity(list, &e->header, &e->body)) out.push_back(*e);
    return out;
}

// The kinds of a list's entities in order, by name.
inline std::vector<std::string> kinds_of(dwgkit_entity_list* list)
{
    std::vector<std::string> out;
    for (const current_entity& e : read_all(list)) out.push_back(e.header.kind_name);
    return out;
}

// The first entity of model space (the fixture drawings hold one entity of interest first).
inline current_entity first_model_entity(dwgkit_drawing* d)
{
    current_entity e;
    std::memset(&e, 0, sizeof e);
    dwgkit_entity_list* list = model_list(d);
    if (list) {
        dwgkit_rewind_entities(list);
        dwgkit_next_entity(list, &e.header, &e.body);
    }
    return e;
}

// The XDATA items of an entity, as "code=value" texts (first double of reals, text of texts, hex of handles).
inline std::vector<std::string> xdata_items(dwgkit_blobref ref)
{
    std::vector<std::string> out;
    dwgkit_blob* blob = dwgkit_blob_open(ref);
    if (!blob) return out;
    auto item = std::make_unique<dwgkit_xdata_item>();
    while (dwgkit_blob_read_xdata_item(blob, item.get())) {
        char text[64];
        std::string value;
        int c = item->code;
        if (c == 1001 || c == 1005) {
            dwgkit_handle_to_hex(&item->value.handle, text);
            value = text;
            if (c == 1001) value += std::string(":") + item->text;
        } else if (c == 1004) {
            value = std::to_string(item->count) + " bytes";
        } else if (c >= 1000 && c <= 1009) {
            value = item->text;
        } else if (c >= 1010 && c <= 1059) {
            std::snprintf(text, sizeof text, "%g", item->value.reals[0]);
            value = text;
            if (item->count == 3) {
                std::snprintf(text, sizeof text, ",%g,%g", item->value.reals[1], item->value.reals[2]);
                value += text;
            }
        } else if (c >= 1060 && c <= 1070) {
            value = std::to_string(item->value.short_value);
        } else {
            value = std::to_string(item->value.long_value);
        }
        out.push_back(std::to_string(c) + "=" + value);
    }
    dwgkit_blob_close(blob);
    return out;
}

inline std::string hex_of(const dwgkit_handle& h)
{
    char text[17];
    dwgkit_handle_to_hex(&h, text);
    return text;
}

// Every .dxf file under a folder (recursively), appended to out.
inline void find_dxf(const std::string& folder, std::vector<std::string>& out)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string path = folder + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            find_dxf(path, out);
        } else if (name.size() > 4) {
            std::string ext = name.substr(name.size() - 4);
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (ext == ".dxf") out.push_back(path);
        }
    }
    closedir(dir);
}

#endif
