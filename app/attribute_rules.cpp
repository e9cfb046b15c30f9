// Rules of the attribute dialogs (see attribute_rules.h).
#include "app/attribute_rules.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/strings.h"
#include "core/settings.h"

namespace {

// Returns -1, 0 or 1. The first differing byte decides after lower-casing; when the shorter text
// is a prefix of the longer, the shorter goes first. "Door" against "DOOR_2" matches for four
// characters and then gives -1, because 4 < 6.
int compare_no_case(const std::string &a, const std::string &b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // std::tolower is undefined for negative values other than EOF, so bytes from 0x80 up must
        // pass through unsigned char first.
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
    // The checks run in a fixed order and the first failure is the one reported: "1234567890A" has
    // 11 characters and gives 195, although it also begins with a digit.
    if (std::strlen(name) > 10)
        return 195;
    if (name[0] >= '0' && name[0] <= '9')
        return 354;
    for (const char *p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // std::isalnum follows the C locale and may accept bytes from 0x80 up as letters. The
        // extra test refuses them in every locale, so a UTF-8 accented letter gives 355.
        if (!(std::isalnum(c) || c == '_') || c >= 0x80)
            return 355;
    }
    return 0;
}

// Blanks before and after the number are allowed. *decimals is written only on success, so the
// caller's old value survives a refused text.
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
        // Stopping at the third digit keeps n from overflowing on long input. It also refuses
        // "016", although its value would be in range.
        if (++digits > 2)
            return 0;
    }
    while (*p == ' ')
        ++p;
    // Refuses a text without digits ("", "-1"), one with something left after the trailing blanks
    // ("5x", "1 2"), and a two-digit number above the limit, such as 17.
    if (!digits || *p || n > 16)
        return 0;
    *decimals = n;
    return 1;
}

// A strict ordering as std::sort needs it: a row never goes before itself, and rows with different
// index values never compare as equal.
int attrib_tag_before(const attrib_tag_row &a, const attrib_tag_row &b, int column)
{
    int c = 0;
    if (column == 1) {
        // The larger count goes first, so this test is reversed compared with the name tests;
        // names matter only between equal counts.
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

// ---------------------------------------------------------------------------------------------------------
// The attributes dialogs
// ---------------------------------------------------------------------------------------------------------

namespace {

// The standard row of each mask bit: the table keeps RGB's three rows before LINEWEIGHT and LINEWIDTH,
// while the mask numbers LINEWEIGHT and LINEWIDTH first.
const int bit_rows[ATTRIBUTES_ROW_COUNT] = {STD_ID,        STD_LAYER,      STD_COLOR,     STD_LINETYPE, STD_THICKNESS,
                                            STD_HANDLE,    STD_ENTITY,     STD_ELEVATION, STD_LINEWEIGHT,
                                            STD_LINEWIDTH, STD_RGB0,       STD_LENGTH,    STD_XCOORD,   STD_YCOORD};

// Indexed by the lineweight format number, as is lineweight_examples; both lists must keep the
// same order and length.
const char *const lineweight_names[LINEWEIGHT_FORMAT_COUNT] = {"Enumerated", "Mm", "Inches"};
// The examples as the user has always seen them (the inches line lacks a point before 007).
const char *const lineweight_examples[LINEWEIGHT_FORMAT_COUNT] = {
    "0,5,9,13,15,18,20,25, ... ,211", "0,.05,.09,.13,.15,.18,.2,.25, ... ,2.11 ",
    "0,.002,.003,.005,.006,007,.008,.01, ... ,.083"};

std::string count_text(int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "( %d )", n);
    return text;
}

int bits_set(int mask)
{
    int n = 0;
    // Each pass clears the lowest set bit, so the loop runs once per set bit: 6 (binary 110)
    // becomes 4, then 0, and n ends at 2.
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

} // namespace

int attributes_bit_row(int bit)
{
    return bit >= 0 && bit < ATTRIBUTES_ROW_COUNT ? bit_rows[bit] : -1;
}

int attributes_row_shown(int bit, int output_kind, int save_file_type)
{
    const int xyz = save_file_type == SAVE_XYZ;
    // Only rows that depend on the output have a case here; the other bits fall through to the
    // range check, which also refuses bits outside the table.
    switch (bit) {
    case ABIT_ENTITY: return xyz;
    case ABIT_LENGTH: return output_kind == KIND_LINES;
    case ABIT_XCOORD:
    case ABIT_YCOORD: return output_kind == KIND_POINTS && !xyz;
    }
    return bit >= 0 && bit < ATTRIBUTES_ROW_COUNT;
}

int attributes_row_has_spec(int bit)
{
    return bit == ABIT_ELEVATION || bit == ABIT_LINEWEIGHT || bit == ABIT_LENGTH || bit == ABIT_XCOORD ||
           bit == ABIT_YCOORD;
}

// The array must hold ATTRIBUTES_ROW_COUNT entries, and a nonzero entry counts as checked. Boxes 0
// and 2 checked give 1 | 4 = 5.
int attributes_mask_from_boxes(const int *checked)
{
    int mask = 0;
    for (int bit = 0; bit < ATTRIBUTES_ROW_COUNT; ++bit)
        if (checked[bit])
            mask |= 1 << bit;
    return mask;
}

int attributes_open_mask(int ent_attribs, int save_file_type, int more_total)
{
    // A mask of 0 is left alone when other columns exist: a Shapefile with two selected tags and
    // no standard column stays at 0.
    if (save_file_type == SAVE_SHAPEFILE && ent_attribs == 0 && more_total == 0)
        return 1 << ABIT_ID;
    return ent_attribs;
}

int attributes_ok_mask(int mask, int insert_mask, int save_file_type)
{
    return mask != 0 || insert_mask != 0 || save_file_type == SAVE_XYZ ? mask : 0;
}

std::string attributes_name_message(int problem)
{
    if (problem == 0)
        return "";
    char text[256];
    // The table text serves as the format, so it may hold at most one conversion, and that for an
    // int. A text without one ignores the limit argument; anything past 255 characters is cut.
    std::snprintf(text, sizeof text, string_table_text(problem), DBF_NAME_LIMIT);
    return text;
}

int text_field_name_problem(const char *name)
{
    int problem = dbf_field_name_problem(name);
    // Only the too-long case has a different string here; the other numbers pass through
    // unchanged.
    return problem == 195 ? 353 : problem;
}

int attributes_text_keep_text(int std_mask, int ext_mask, int save_file_type)
{
    if (save_file_type == SAVE_SHAPEFILE && std_mask == 0 && ext_mask == 0)
        return 1 << TXT_TEXTSTRING;
    return ext_mask;
}

int attributes_text_ok_allowed(int std_mask, int ext_mask, int save_file_type)
{
    return std_mask != 0 || ext_mask != 0 || save_file_type == SAVE_XYZ;
}

// more_attributes_counts: the block-insert columns apply only while the class translates inserts; a
// drawing without tags or without XDATA applications has nothing to choose, so those buttons stay off.
more_attributes_state more_attributes_counts(const more_attributes_input &in)
{
    // Zeroed first, so a button that no branch below fills stays disabled with an empty count, and
    // total starts from 0.
    more_attributes_state s = {};
    if (in.insert_on) {
        s.entity.enabled = 1;
        // Only the three lowest bits count: a mask of 13 (binary 1101) becomes 5 and shows "( 2
        // )". The same masking is needed for the total, or the two would disagree.
        s.entity.count = count_text(bits_set(in.insert_mask & 7));
        s.total += bits_set(in.insert_mask & 7);
    }
    if (in.output_class != CLASS_MULTIPOINT && in.tag_count > 0) {
        // The button depends on the drawing having tags, not on the class's switch; with the
        // switch off it stays enabled and shows "( 0 )", and earlier selections do not add to the
        // total.
        int n = in.from_attribs ? in.selected_tags : 0;
        s.attribs.enabled = 1;
        s.attribs.count = count_text(n);
        s.total += n;
    }
    if (in.app_count > 0) {
        int n = in.xdata_on ? in.selected_xdata : 0;
        s.xdata.enabled = 1;
        s.xdata.count = count_text(n);
        s.total += n;
    } else {
        s.xdata_off = 1;
    }
    int users = in.user_on ? in.user_fields : 0;
    s.user.enabled = 1;
    s.user.count = count_text(users);
    s.total += users;
    return s;
}

// Out-of-range positions are pulled to the nearest end: 0 gives 4, 16 gives 20 and 30 also gives
// 20.
int field_spec_width_at(int position)
{
    int width = FIELD_SPEC_NARROWEST + position;
    return width < FIELD_SPEC_NARROWEST ? FIELD_SPEC_NARROWEST : width > FIELD_SPEC_WIDEST ? FIELD_SPEC_WIDEST : width;
}

int field_spec_width_position(int width)
{
    // Going through field_spec_width_at applies the same limits in the other direction: width 25
    // is held at 20 and gives position 16, width 2 is held at 4 and gives position 0.
    return field_spec_width_at(width - FIELD_SPEC_NARROWEST) - FIELD_SPEC_NARROWEST;
}

const char *lineweight_format_name(int format)
{
    return format >= 0 && format < LINEWEIGHT_FORMAT_COUNT ? lineweight_names[format] : nullptr;
}

const char *lineweight_format_example(int format)
{
    return format >= 0 && format < LINEWEIGHT_FORMAT_COUNT ? lineweight_examples[format] : nullptr;
}

int lineweight_format_valid(int format)
{
    return format >= 0 && format < LINEWEIGHT_FORMAT_COUNT ? format : 0;
}

void attributes_snapshot_take(attributes_snapshot *s)
{
    s->EntAttribs = attribute_settings.EntAttribs;
    s->EntAttribsInsert = attribute_settings.EntAttribsInsert;
    s->LineweightFormat = attribute_settings.LineweightFormat;
    // Copies raw bytes, with the size taken from the snapshot's array. The live table must be at
    // least that large, and attrib_field_def must stay trivially copyable; a std::string member
    // would break this.
    std::memcpy(s->standard, standard_attrib_table, sizeof s->standard);
    std::memcpy(s->insert, insert_attrib_table, sizeof s->insert);
}

// Overwrites every field and both tables without a check, so s must have been filled by
// attributes_snapshot_take before.
void attributes_snapshot_restore(const attributes_snapshot &s)
{
    attribute_settings.EntAttribs = s.EntAttribs;
    attribute_settings.EntAttribsInsert = s.EntAttribsInsert;
    attribute_settings.LineweightFormat = s.LineweightFormat;
    std::memcpy(standard_attrib_table, s.standard, sizeof s.standard);
    std::memcpy(insert_attrib_table, s.insert, sizeof s.insert);
}

void attributes_text_snapshot_take(attributes_text_snapshot *s)
{
    s->StdAttribsText = attribute_settings.StdAttribsText;
    s->ExtAttribsText = attribute_settings.ExtAttribsText;
    s->TextOutputType = attribute_settings.TextOutputType;
    // The standard table is the same one attributes_snapshot copies, so restoring either snapshot
    // also undoes changes made to that table through the other dialog since the copy was taken.
    std::memcpy(s->standard, standard_attrib_table, sizeof s->standard);
    std::memcpy(s->text, text_attrib_table, sizeof s->text);
}

// Must mirror attributes_text_snapshot_take: a setting added to one and not the other would either
// survive Cancel or be put back from an unset field.
void attributes_text_snapshot_restore(const attributes_text_snapshot &s)
{
    attribute_settings.StdAttribsText = s.StdAttribsText;
    attribute_settings.ExtAttribsText = s.ExtAttribsText;
    attribute_settings.TextOutputType = s.TextOutputType;
    std::memcpy(standard_attrib_table, s.standard, sizeof s.standard);
    std::memcpy(text_attrib_table, s.text, sizeof s.text);
}
