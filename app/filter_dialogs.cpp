// Rules of the filters dialogs (see filter_dialogs.h).
#include "app/filter_dialogs.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "app/layer_patterns.h"
#include "core/settings.h"

// area_parse_value: "%lf" would take "12abc" as 12; the region must not come from half a text.
int area_parse_value(const char *text, double *value)
{
    if (text == nullptr)
        return 0;
    char *end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text)
        return 0;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0' || !std::isfinite(v))
        return 0;
    *value = v;
    return 1;
}

int area_dlg_check(const char *const texts[4], double values[4])
{
    double v[4];
    for (int i = 0; i < 4; ++i)
        if (!area_parse_value(texts[i], &v[i]))
            return AREA_NOT_A_NUMBER;
    // maxx, maxy, minx, miny
    if (!(v[2] < v[0]))
        return AREA_X_ORDER;
    if (!(v[3] < v[1]))
        return AREA_Y_ORDER;
    for (int i = 0; i < 4; ++i)
        values[i] = v[i];
    return AREA_OK;
}

const char *area_check_message(int result)
{
    switch (result) {
    case AREA_NOT_A_NUMBER: return "Range value must be a number";
    case AREA_X_ORDER: return "Maximum X value must be greater than minimum X value";
    case AREA_Y_ORDER: return "Maximum Y value must be greater than minimum Y value";
    default: return "";
    }
}

double area_extents_widen(const char *printed, double extent, int is_maximum)
{
    double v = extent;
    if (!area_parse_value(printed, &v))
        return extent;
    if (is_maximum && v < extent)
        return v + 1e-6;
    if (!is_maximum && v > extent)
        return v - 1e-6;
    return v;
}

const char *area_clip_caption(int kind, int mode)
{
    if (kind == KIND_POLYGONS) {
        if (mode == 2)
            return "Include complete polygon if any portion is inside region";
        if (mode == 3)
            return "Exclude complete polygon if any portion is outside region";
    }
    if (kind == KIND_MULTIPATCH) {
        if (mode == 2)
            return "Include complete multipatch part if any portion is inside region";
        if (mode == 3)
            return "Exclude complete multipatch part if any portion is outside region";
    }
    return nullptr;
}

int area_clip_mode_shown(int kind, int mode)
{
    if (kind == KIND_POINTS || kind == KIND_TEXT_LABELS)
        return 0;
    if ((kind == KIND_POLYGONS || kind == KIND_MULTIPATCH) && mode == 1)
        return 0;
    return mode >= 1 && mode <= 3;
}

int layer_visible(const layer_rec &layer)
{
    return layer.on && !layer.frozen;
}

// layer_row_before: the table index breaks ties, so the sort is stable whatever the list view's sort does.
int layer_row_before(const layer_rec &a, const layer_rec &b, int column)
{
    if (column == 1) {
        int va = layer_visible(a), vb = layer_visible(b);
        if (va != vb)
            return va > vb;
    } else {
        for (const char *p = a.name, *q = b.name;; ++p, ++q) {
            int ca = std::tolower(static_cast<unsigned char>(*p));
            int cb = std::tolower(static_cast<unsigned char>(*q));
            if (ca != cb)
                return ca < cb;
            if (!ca)
                break;
        }
    }
    return a.index < b.index;
}

int layers_trans_all_value(const layer_rec *layers, const int *checked, int count)
{
    int any = 0, all = 1, as_visible = 1;
    for (int i = 0; i < count; ++i) {
        int c = checked[i] ? 1 : 0;
        any |= c;
        all &= c;
        if (c != layer_visible(layers[i]))
            as_visible = 0;
    }
    if (!any)
        return LAYERS_NONE_CHECKED;
    if (all)
        return 0;
    return as_visible ? 1 : 2;
}

int pens_dlg_apply(const char *text, int *pen_flags)
{
    int parsed[PEN_COUNT];
    if (!parse_number_ranges(text, parsed, PEN_COUNT, 1))
        return 0;
    for (int i = 0; i < PEN_COUNT; ++i)
        pen_flags[i + 1] = parsed[i];
    return 1;
}
