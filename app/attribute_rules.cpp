// Rules of the attribute dialogs (see attribute_rules.h).
#include "app/attribute_rules.h"

#include <cctype>
#include <cstring>

namespace {

int compare_no_case(const std::string &a, const std::string &b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

// dbf_field_name_problem: DBF readers take letters, digits and '_' in a name that does not begin with a
// digit; a blank or a comma in a column name breaks them, so every dialog now applies this one rule.
int dbf_field_name_problem(const char *name)
{
    if (name == nullptr || !name[0])
        return 194;
    if (std::strlen(name) > 10)
        return 195;
    if (name[0] >= '0' && name[0] <= '9')
        return 354;
    for (const char *p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!(std::isalnum(c) || c == '_') || c >= 0x80)
            return 355;
    }
    return 0;
}

int xyz_decimals_parse(const char *text, int *decimals)
{
    if (text == nullptr)
        return 0;
    while (*text == ' ')
        ++text;
    int n = 0, digits = 0;
    const char *p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (++digits > 2)
            return 0;
    }
    while (*p == ' ')
        ++p;
    if (!digits || *p || n > 16)
        return 0;
    *decimals = n;
    return 1;
}

int attrib_tag_before(const attrib_tag_row &a, const attrib_tag_row &b, int column)
{
    int c = 0;
    if (column == 1) {
        if (a.count != b.count)
            return a.count > b.count;
        c = compare_no_case(a.name, b.name);
    } else if (column == 2) {
        c = compare_no_case(a.parent, b.parent);
        if (c == 0)
            c = compare_no_case(a.name, b.name);
    } else {
        c = compare_no_case(a.name, b.name);
    }
    if (c != 0)
        return c < 0;
    return a.index < b.index;
}

std::string attrib_tag_parent_text(const std::vector<attrib_tag_parent> &parents)
{
    if (parents.empty())
        return "";
    size_t best = 0;
    for (size_t i = 1; i < parents.size(); ++i)
        if (parents[i].count > parents[best].count)
            best = i;
    return parents[best].block + (parents.size() > 1 ? "*" : "");
}
