// The rules of the ATTRIB data dialogs' tag list.
#include "app/data_rules.h"

#include <algorithm>

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/user_tables.h"

namespace {

int name_compare(const std::string &a, const std::string &b) {
    int c = strcasecmp(a.c_str(), b.c_str());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int index_compare(const data_row &a, const data_row &b) {
    return a.index < b.index ? -1 : a.index > b.index ? 1 : 0;
}

}  // namespace

int prompt_rows(const attrib_field_def *fields, int count, int *rows) {
    int used = 0;
    if (count > USER_TABLE_FIELDS)
        count = USER_TABLE_FIELDS;
    for (int i = 0; i < count; i++)
        if (fields[i].enabled)
            rows[used++] = i;
    return used;
}

int tag_row_compare(const data_row &a, const data_row &b, int column, int ascending) {
    int c;
    if (column == 0) {
        c = name_compare(a.name, b.name);
    } else {
        c = a.count > b.count ? -1 : a.count < b.count ? 1 : name_compare(a.name, b.name);
    }
    if (!ascending)
        c = -c;
    return c ? c : index_compare(a, b);
}

int xdata_row_compare(const data_row &a, const data_row &b, int ascending) {
    int c = name_compare(a.name, b.name);
    if (!ascending)
        c = -c;
    return c ? c : index_compare(a, b);
}

std::string tag_parent_text(const char *block, int block_count) {
    std::string text = block ? block : "";
    if (block_count > 1)
        text += '*';
    return text;
}

int parse_parallel_tolerance(const char *text, double *degrees) {
    if (!text)
        return 0;
    while (*text == ' ')
        text++;
    if (!*text)
        return 0;
    char *end = nullptr;
    errno = 0;
    double value = std::strtod(text, &end);
    while (*end == ' ')
        end++;
    if (errno || *end || !std::isfinite(value) || value < 0.0 || value > 30.0)
        return 0;
    *degrees = value;
    return 1;
}

std::string data_tag_parent(const attrib_tag_def &tag) {
    const attrib_tag_owner *best = nullptr;
    for (const attrib_tag_owner &o : tag.owners)
        if (best == nullptr || o.count > best->count)
            best = &o;
    return tag_parent_text(best ? best->block_name.c_str() : "", static_cast<int>(tag.owners.size()));
}

int data_any_parent_not_unique(const attrib_tag_def *tags, int count) {
    for (int i = 0; i < count; i++)
        if (tags[i].owners.size() > 1)
            return 1;
    return 0;
}

std::vector<int> data_tag_order(const attrib_tag_def *tags, int count, int column, int ascending) {
    std::vector<data_row> rows;
    for (int i = 0; i < count; i++)
        rows.push_back({tags[i].tag, tags[i].count, i});
    std::sort(rows.begin(), rows.end(), [&](const data_row &a, const data_row &b) {
        return tag_row_compare(a, b, column, ascending) < 0;
    });
    std::vector<int> order;
    for (const data_row &r : rows)
        order.push_back(r.index);
    return order;
}
