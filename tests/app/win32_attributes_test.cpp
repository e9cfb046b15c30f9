// The attribute dialogs' test program (winelib, under Xvfb and Wine): opens the real templates of
// "Attributes", "Text Attributes", "Entity Specific Attributes", "Field Specification" and "Lineweight
// Settings" with their real procedures, drives them from a thread timer inside each modal loop, and checks
// the masks, the column tables and the lineweight format after OK and after Cancel. The last line is
// "N passed, N failed"; the exit code is 0 only when nothing failed.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/help.h"
#include "app/win32/dlg_attributes.h"
#include "app/win32/frontend.h"
#include "core/attrib_tables.h"
#include "core/drawing_settings.h"
#include "core/settings.h"
#include "engine/attrib_tags.h"
#include "engine/summary.h"
#include "resources/attributes_resource.h"
#include "resources/resource.h"
#include "resources/tables_resource.h"
#include "tests/app/win32_test_support.h"

namespace {

// A click on a check box as the user makes it: the box flips, then the dialog hears of it.
void click_box(HWND dialog, int id)
{
    // CheckDlgButton changes the box without notifying its parent, so the BN_CLICKED message has
    // to be sent by hand. It is sent and not posted, so the dialog's reaction is complete when
    // this returns and can be read on the next line.
    CheckDlgButton(dialog, id, IsDlgButtonChecked(dialog, id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

bool box_checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void choose_position(HWND dialog, int id, int position)
{
    // CB_SETCURSEL sends no CBN_SELCHANGE to the dialog, so the procedure sees the new position
    // only when it reads the list itself, as on OK.
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, position, 0);
}

// A Shapefile output of that kind and class with nothing but the standard columns as sources.
void set_output(int kind, int klass, int format)
{
    // All tests share one set of globals, so each output starts from the same state here. The
    // masks EntAttribs, StdAttribsText and ExtAttribsText, LineweightFormat and AttribsFromAttribs
    // are not touched; a test that depends on one sets it after this call. The same holds for the
    // switches cleared here that a test wants on.
    output_kind = kind;
    output_class = static_cast<int16_t>(klass);
    output_settings.SaveFileType = format;
    attrib_tags_reset();
    working_app_count = 0;
    xdata_settings.Xdata = 0;
    attribute_settings.UserDefinedAttributes = 0;
    attribute_settings.UseUserDefinedAttribs = 0;
    attribute_settings.EntAttribsInsert = 0;
    // The block-insert switch exists once per output class, so all of them are cleared and not
    // just the one for klass.
    for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c)
        class_entity_switches.Insert[c] = 0;
    attrib_tables_reset();
}

// Returns only when the dialog has ended, so the steps must be handed to drive_steps before this
// call.
INT_PTR open_attributes()
{
    return open_dialog(IDD_ATTRIBUTES, AttributesDlg);
}

void test_lines_names_and_rows()
{
    set_output(KIND_LINES, CLASS_POLYLINE, SAVE_SHAPEFILE);
    attribute_settings.EntAttribs = 1 << 1;  // LAYER
    HWND dialog = nullptr;
    bool length_shown = false, xcoord_hidden = false, entity_hidden = false, elevation_spec_off = false;
    bool elevation_spec_on = false, still_open = false, layer_name_shown = false;
    std::string status;
    // The steps run while open_attributes() below is inside the modal loop. They capture the
    // locals by reference, which works because the dialog has ended before this function returns.
    drive_steps({wait_for("Attributes", &dialog),
           [&]() {
               // These values are read before any click, so they show what the dialog set up from
               // the mask and the output kind alone.
               length_shown = item_visible(dialog, IDC_ATTR_LENGTH) && item_visible(dialog, IDC_ATTR_LENGTH_SPEC);
               xcoord_hidden = !item_visible(dialog, IDC_ATTR_XCOORD) && !item_visible(dialog, IDC_ATTR_YCOORD_SPEC);
               entity_hidden = !item_visible(dialog, IDC_ATTR_ENTITY);
               layer_name_shown = item_text(dialog, IDC_ATTR_LAYER_NAME) == "LAYER" &&
                                  item_enabled(dialog, IDC_ATTR_LAYER_NAME) && !item_enabled(dialog, IDC_ATTR_ID_NAME);
               elevation_spec_off = !item_enabled(dialog, IDC_ATTR_ELEVATION_SPEC);
               click_box(dialog, IDC_ATTR_ELEVATION);
               elevation_spec_on = item_enabled(dialog, IDC_ATTR_ELEVATION_SPEC) &&
                                   item_text(dialog, IDC_ATTR_ELEVATION_NAME) == "ELEVATION";
               // "ELEVATION" has 9 characters and "01" makes it 11, one more than the limit of 10.
               SetDlgItemTextA(dialog, IDC_ATTR_ELEVATION_NAME, "ELEVATION01");
               // OK is posted, so this step returns before the dialog handles it. The status text
               // it causes can therefore be read only in the next step.
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               status = item_text(dialog, IDC_ATTR_STATUS);
               still_open = find_dialog("Attributes") != nullptr;
               SetDlgItemTextA(dialog, IDC_ATTR_ELEVATION_NAME, "Z_TOP");
               screenshot("attributes_lines");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    INT_PTR result = open_attributes();
    check(result == 1, "OK ends the dialog with 1");
    check(length_shown, "lines offer LENGTH with its \"...\" button");
    check(xcoord_hidden && entity_hidden, "lines hide XCOORD, YCOORD and ENTITY");
    check(layer_name_shown, "a checked row shows its DBF name, an unchecked one an empty disabled edit");
    check(elevation_spec_off && elevation_spec_on, "the ELEVATION \"...\" button follows its box");
    check(still_open && status == "Error: Field name must not exceed 10 characters",
          "an 11-character name keeps the dialog open: " + status);
    // The starting mask was bit 1 alone, so bit 7 comes from the click: 2 + 128 = 130. The refused
    // first OK must not have changed that outcome.
    check(attribute_settings.EntAttribs == ((1 << 1) | (1 << 7)), "OK stores LAYER and ELEVATION");
    check(std::strcmp(standard_attrib_table[STD_ELEVATION].name, "Z_TOP") == 0, "OK writes the typed name");
}

void test_no_attribute_refused_then_cancel()
{
    set_output(KIND_LINES, CLASS_POLYLINE, SAVE_SHAPEFILE);
    // Bit 0 is ID and bit 5 is HANDLE. Both start checked, so the two clicks further down leave no
    // column at all.
    attribute_settings.EntAttribs = 1 | (1 << 5);
    // The name is fixed here because the last check compares against it after the blank text typed
    // into the edit has been discarded.
    std::strcpy(standard_attrib_table[STD_HANDLE].name, "HANDLE");
    HWND dialog = nullptr;
    std::string box_text, blank_status;
    bool open_after_box = false;
    drive_steps({wait_for("Attributes", &dialog),
           [&]() {
               SetDlgItemTextA(dialog, IDC_ATTR_HANDLE_NAME, "");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               blank_status = item_text(dialog, IDC_ATTR_STATUS);
               // With HANDLE unchecked its blank edit no longer stops OK, and the dialog goes on
               // to the refusal for having no column. That one comes as a message box and not in
               // the status line, so the following step has to close it.
               click_box(dialog, IDC_ATTR_ID);
               click_box(dialog, IDC_ATTR_HANDLE);
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           close_box("Error", &box_text),
           [&]() {
               open_after_box = find_dialog("Attributes") != nullptr;
               // At this point both boxes are clear and OK has been refused twice, so Cancel has
               // real changes to undo.
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_attributes();
    check(blank_status == "Error: Field name cannot be blank.", "a blank name is refused: " + blank_status);
    check(box_text == "Error.  At least 1 attribute needs to be selected.",
          "no column at all gives the error box: " + box_text);
    check(open_after_box, "the dialog stays open after the error box");
    check(attribute_settings.EntAttribs == (1 | (1 << 5)), "Cancel restores EntAttribs");
    check(std::strcmp(standard_attrib_table[STD_HANDLE].name, "HANDLE") == 0, "Cancel keeps the names");
}

void test_points_coordinate_buttons()
{
    set_output(KIND_POINTS, CLASS_POINT, SAVE_SHAPEFILE);
    // Bit 0 is ID and bit 12 is XCOORD, which leaves YCOORD unchecked. One coordinate button must
    // therefore open enabled and the other disabled.
    attribute_settings.EntAttribs = 1 | (1 << 12);
    HWND dialog = nullptr;
    bool x_on = false, y_off = false, y_on = false, shown = false, length_hidden = false;
    drive_steps({wait_for("Attributes", &dialog),
           [&]() {
               shown = item_visible(dialog, IDC_ATTR_XCOORD) && item_visible(dialog, IDC_ATTR_YCOORD_NAME);
               length_hidden = !item_visible(dialog, IDC_ATTR_LENGTH);
               x_on = item_enabled(dialog, IDC_ATTR_XCOORD_SPEC);
               y_off = !item_enabled(dialog, IDC_ATTR_YCOORD_SPEC);
               click_box(dialog, IDC_ATTR_YCOORD);
               y_on = item_enabled(dialog, IDC_ATTR_YCOORD_SPEC);
               return true;
           },
           [&]() {
               // Taking the picture in a step of its own gives the modal loop a turn to repaint
               // after the click.
               screenshot("attributes_points");
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_attributes();
    check(shown && length_hidden, "points offer XCOORD and YCOORD, not LENGTH");
    check(x_on && y_off, "right after opening the XCOORD button is on and the YCOORD one off, as their boxes");
    check(y_on, "checking YCOORD enables its button");
    check(attribute_settings.EntAttribs == (1 | (1 << 12)), "Cancel restores EntAttribs");
}

void test_field_spec_and_cancel()
{
    set_output(KIND_LINES, CLASS_POLYLINE, SAVE_SHAPEFILE);
    attribute_settings.EntAttribs = 1 | (1 << 7);
    // Copied before the dialog opens, because OK in the sub-dialog writes to the table while the
    // attributes dialog is still open.
    const attrib_field_def before = standard_attrib_table[STD_ELEVATION];
    HWND dialog = nullptr, spec = nullptr;
    std::string spec_name, numeric;
    bool type_hidden = false;
    int width_in_spec = 0, decimals_in_spec = 0;
    drive_steps({wait_for("Attributes", &dialog),
           [&]() {
               SetDlgItemTextA(dialog, IDC_ATTR_ELEVATION_NAME, "HEIGHT");
               // The high word of wParam is 0, which equals BN_CLICKED, so the bare control id is
               // enough to press the button.
               PostMessageA(dialog, WM_COMMAND, IDC_ATTR_ELEVATION_SPEC, 0);
               return true;
           },
           wait_for("Field Specification", &spec),
           [&]() {
               spec_name = item_text(spec, IDC_SPEC_FIELD_NAME);
               numeric = item_visible(spec, IDC_SPEC_NUMERIC) ? item_text(spec, IDC_SPEC_NUMERIC) : "";
               type_hidden = !item_visible(spec, IDC_SPEC_TYPE);
               screenshot("field_specification");
               // The list starts at width 4, so position 2 is 4 + 2 = 6. The decimals position
               // below lies beyond what that width allows, and the stored value must come out as
               // 4.
               choose_position(spec, IDC_SPEC_WIDTH, 2);     // width 6
               choose_position(spec, IDC_SPEC_DECIMALS, 8);
               PostMessageA(spec, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               // OK was only posted, so the sub-dialog may still be open on this tick. Returning
               // false has the step tried again; reading the table earlier could catch the old
               // width.
               if (find_dialog("Field Specification") != nullptr)
                   return false;
               width_in_spec = standard_attrib_table[STD_ELEVATION].width;
               decimals_in_spec = standard_attrib_table[STD_ELEVATION].decimals;
               // With the sub-dialog gone, watched goes back to the dialog that is still open. The
               // other steps that wait for a sub-dialog to close do the same.
               watched = dialog;
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_attributes();
    check(spec_name == "HEIGHT", "the \"...\" button takes the typed name first: " + spec_name);
    check(numeric == "Numeric" && type_hidden, "the type is the fixed text Numeric");
    check(width_in_spec == 6 && decimals_in_spec == 4, "width 6 limits the decimals to 4: " +
                                                            std::to_string(width_in_spec) + "," +
                                                            std::to_string(decimals_in_spec));
    // Three changes have to be undone: width and decimals stored by the inner OK, and the name
    // HEIGHT taken over when the "..." button was pressed.
    check(standard_attrib_table[STD_ELEVATION].width == before.width &&
              standard_attrib_table[STD_ELEVATION].decimals == before.decimals &&
              std::strcmp(standard_attrib_table[STD_ELEVATION].name, before.name) == 0,
          "Cancel of the attributes dialog puts back the width, decimals and name set meanwhile");
}

void test_field_spec_cancel()
{
    attrib_tables_reset();
    // The dialog is opened here without the attributes dialog, so the row it edits has to be put
    // into this global first.
    field_spec_row = STD_LENGTH;
    standard_attrib_table[STD_LENGTH].width = 12;
    standard_attrib_table[STD_LENGTH].decimals = 3;
    HWND spec = nullptr;
    int shown_width = -1;
    drive_steps({wait_for("Field Specification", &spec), [&]() {
               // CB_GETCURSEL gives -1 when nothing is selected, the same as the starting value,
               // so an empty selection fails the check. Width 12 in a list from 4 is position 12 -
               // 4 = 8.
               shown_width = static_cast<int>(SendDlgItemMessageA(spec, IDC_SPEC_WIDTH, CB_GETCURSEL, 0, 0));
               // Position 0 would be width 4, so the later check for 12 shows that Cancel dropped
               // the choice.
               choose_position(spec, IDC_SPEC_WIDTH, 0);
               PostMessageA(spec, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_dialog(IDD_FIELD_SPEC, FieldSpecDlg);
    check(shown_width == 8, "width 12 is shown at position 8 of 4..20");
    check(standard_attrib_table[STD_LENGTH].width == 12 && standard_attrib_table[STD_LENGTH].decimals == 3,
          "Cancel keeps the width and decimals");
}

void test_lineweight()
{
    set_output(KIND_LINES, CLASS_POLYLINE, SAVE_SHAPEFILE);
    // Bit 8 is the lineweight column. The format starts at 0, so the 2 found at the end can only
    // come from the sub-dialog.
    attribute_settings.EntAttribs = 1 | (1 << 8);
    attribute_settings.LineweightFormat = 0;
    HWND dialog = nullptr, lw = nullptr;
    std::string example, selected;
    drive_steps({wait_for("Attributes", &dialog),
           [&]() {
               PostMessageA(dialog, WM_COMMAND, IDC_ATTR_LINEWEIGHT_SPEC, 0);
               return true;
           },
           wait_for("Lineweight Settings", &lw),
           [&]() {
               example = item_text(lw, IDC_LW_EXAMPLE2);
               selected = std::to_string(SendDlgItemMessageA(lw, IDC_LW_FORMAT, CB_GETCURSEL, 0, 0));
               screenshot("lineweight_settings");
               choose_position(lw, IDC_LW_FORMAT, 2);
               PostMessageA(lw, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               // Wait for the sub-dialog to close before confirming the outer one, otherwise the
               // outer OK could be posted while the inner dialog still runs.
               if (find_dialog("Lineweight Settings") != nullptr)
                   return false;
               watched = dialog;
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    open_attributes();
    check(selected == "0", "the list opens on Enumerated");
    check(example == "0,.002,.003,.005,.006,007,.008,.01, ... ,.083", "the inches example: " + example);
    check(attribute_settings.LineweightFormat == 2, "OK stores Inches");

    // This run opens the sub-dialog directly and starts from the format 2 stored above. It picks 1
    // and cancels, so 2 must remain.
    drive_steps({wait_for("Lineweight Settings", &lw), [&]() {
               choose_position(lw, IDC_LW_FORMAT, 1);
               PostMessageA(lw, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_dialog(IDD_LINEWEIGHT, LineWeightDlg);
    check(attribute_settings.LineweightFormat == 2, "Cancel keeps the format");

    // A format chosen in the sub-dialog goes back with the attributes dialog's Cancel.
    drive_steps({wait_for("Attributes", &dialog),
           [&]() {
               PostMessageA(dialog, WM_COMMAND, IDC_ATTR_LINEWEIGHT_SPEC, 0);
               return true;
           },
           wait_for("Lineweight Settings", &lw),
           [&]() {
               // The inner OK stores 1 in place of 2, and the outer Cancel then has to bring the 2
               // back. This differs from the run before, where the inner dialog itself was
               // cancelled.
               choose_position(lw, IDC_LW_FORMAT, 1);
               PostMessageA(lw, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               if (find_dialog("Lineweight Settings") != nullptr)
                   return false;
               watched = dialog;
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_attributes();
    check(attribute_settings.LineweightFormat == 2, "Cancel of the attributes dialog puts the format back");
}

void test_more_attributes_and_inserts()
{
    set_output(KIND_LINES, CLASS_POLYLINE, SAVE_SHAPEFILE);
    attribute_settings.EntAttribs = 1;
    // These switches must be set after set_output, which clears them. Xdata is turned on although
    // working_app_count is 0, and opening the dialog is expected to turn it off again.
    class_entity_switches.Insert[CLASS_POLYLINE] = 1;
    attribute_settings.EntAttribsInsert = 1;
    xdata_settings.Xdata = 1;
    HWND dialog = nullptr, ins = nullptr;
    std::string entity_count, xdata_count, user_count, entity_after, bad_status, attribs_count;
    bool xdata_off = false, attribs_off = false, text_off = false, rotation_edit_off = false;
    drive_steps({wait_for("Attributes", &dialog),
           [&]() {
               entity_count = item_text(dialog, IDC_ATTR_ENT_SPECIFIC_COUNT);
               xdata_count = item_text(dialog, IDC_ATTR_FROM_XDATA_COUNT);
               attribs_count = item_text(dialog, IDC_ATTR_FROM_ATTRIBS_COUNT);
               user_count = item_text(dialog, IDC_ATTR_USER_DEFINED_COUNT);
               xdata_off = !item_enabled(dialog, IDC_ATTR_FROM_XDATA);
               attribs_off = !item_enabled(dialog, IDC_ATTR_FROM_ATTRIBS);
               text_off = !item_enabled(dialog, IDC_ATTR_FROM_TEXT);
               PostMessageA(dialog, WM_COMMAND, IDC_ATTR_ENT_SPECIFIC, 0);
               return true;
           },
           wait_for("Entity Specific Attributes", &ins),
           [&]() {
               rotation_edit_off = !item_enabled(ins, IDC_INS_ROTATION_EDIT);
               // The mask starts at 1, which is Name. Scale is bit 2, so checking it gives 1 + 4 =
               // 5 and raises the count from "( 1 )" to "( 2 )".
               click_box(ins, IDC_INS_SCALE);
               SetDlgItemTextA(ins, IDC_INS_SCALE_EDIT, "A B");
               screenshot("entity_specific_attributes");
               PostMessageA(ins, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               // The name "A B" keeps the sub-dialog open, so ins is still valid and no new wait
               // is needed before reading its status.
               bad_status = item_text(ins, IDC_ATTR_STATUS);
               SetDlgItemTextA(ins, IDC_INS_SCALE_EDIT, "SC");
               PostMessageA(ins, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               if (find_dialog("Entity Specific Attributes") != nullptr)
                   return false;
               watched = dialog;
               // Read after the sub-dialog has closed but before the outer OK, so it shows that
               // the count is refreshed while the attributes dialog stays open.
               entity_after = item_text(dialog, IDC_ATTR_ENT_SPECIFIC_COUNT);
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    open_attributes();
    check(entity_count == "( 1 )" && entity_after == "( 2 )", "the block-insert count: " + entity_count + " then " +
                                                                 entity_after);
    check(xdata_off && xdata_count.empty() && xdata_settings.Xdata == 0,
          "without XDATA applications the button is off, its count blank and Xdata switched off");
    check(attribs_off && attribs_count.empty(), "a drawing without tags leaves From ATTRIBS off");
    check(text_off, "From Text stays disabled");
    check(user_count == "( 0 )", "user columns off count ( 0 ): " + user_count);
    check(rotation_edit_off, "an unchecked block-insert row has its edit disabled");
    check(bad_status == "Error:  Database field name cannot contain spaces or other non-alphanumeric characters.",
          "a name with a blank is refused: " + bad_status);
    // 5 is Name (1) plus Scale (4). The name is "SC" and not "A B", so nothing of the refused
    // attempt was kept.
    check(attribute_settings.EntAttribsInsert == 5 && std::strcmp(insert_attrib_table[INS_SCALE].name, "SC") == 0,
          "OK stores Name and Scale with the new name");

    drive_steps({wait_for("Entity Specific Attributes", &ins), [&]() {
               // Unchecking Name would leave 4, so finding 5 afterwards shows that Cancel restored
               // the mask.
               click_box(ins, IDC_INS_NAME);
               PostMessageA(ins, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_dialog(IDD_ENT_SPECIFIC_ATTRIBS, EntSpecificAttribsDlg);
    check(attribute_settings.EntAttribsInsert == 5, "Cancel restores the block-insert mask");
}

void test_xyz_rows_and_xdata_count()
{
    set_output(KIND_POINTS, CLASS_XYZ, SAVE_XYZ);
    attribute_settings.EntAttribs = 0;
    // One application is present but no field is selected. The button must be enabled by the
    // application alone, so the count reads "( 0 )" and Xdata stays 1, unlike the earlier case
    // with no application.
    working_app_count = 1;
    xdata_settings.Xdata = 1;
    HWND dialog = nullptr;
    bool entity_shown = false, coords_hidden = false, xdata_on = false, nothing_checked = false;
    std::string xdata_count;
    drive_steps({wait_for("Attributes", &dialog), [&]() {
               entity_shown = item_visible(dialog, IDC_ATTR_ENTITY) && item_visible(dialog, IDC_ATTR_ENTITY_NAME);
               coords_hidden = !item_visible(dialog, IDC_ATTR_XCOORD) && !item_visible(dialog, IDC_ATTR_LENGTH);
               nothing_checked = !box_checked(dialog, IDC_ATTR_ID);
               xdata_on = item_enabled(dialog, IDC_ATTR_FROM_XDATA);
               xdata_count = item_text(dialog, IDC_ATTR_FROM_XDATA_COUNT);
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    INT_PTR result = open_attributes();
    check(entity_shown && coords_hidden, "XYZ points offer ENTITY and neither LENGTH nor the coordinates");
    check(nothing_checked, "an XYZ output with no column is not given ID");
    check(xdata_on && xdata_count == "( 0 )" && xdata_settings.Xdata == 1,
          "a drawing with an XDATA application enables its button: " + xdata_count);
    // The mask starts at 0 and OK still returns 1. The same empty mask is refused for a Shapefile
    // of lines.
    check(result == 1 && attribute_settings.EntAttribs == 0, "XYZ output may close with no standard column");
    working_app_count = 0;
}

// Three tags of an insert block, as the tag collection leaves them; the first one selected when asked.
void set_tags(int first_selected)
{
    // Owners are appended below, so the tags have to be emptied first; the test calls this
    // function twice.
    attrib_tags_reset();
    const char *names[] = {"OWNER", "AREA", "NAME"};
    for (int i = 0; i < 3; i++) {
        attrib_tags[i].tag = names[i];
        attrib_tags[i].count = 1;
        attrib_tag_owner owner{};
        owner.block_name = "INFO";
        owner.count = 1;
        attrib_tags[i].owners.push_back(owner);
        // attrib_tags and attrib_tag_columns run in parallel by index. Clearing the column drops a
        // selection left by an earlier dialog, so afterwards tag 0 alone can be selected.
        attrib_tag_columns[i] = {};
    }
    attrib_tag_columns[0].selected = first_selected;
    attrib_tag_count = 3;
}

void test_attribs_and_user_buttons()
{
    set_output(KIND_LINES, CLASS_POLYLINE, SAVE_SHAPEFILE);
    // Must follow set_output, which resets the tags.
    set_tags(1);
    attribute_settings.EntAttribs = 1;
    // The switch is kept per output class and set_output leaves it alone, so it is set for the
    // class under test.
    attribute_settings.AttribsFromAttribs[CLASS_POLYLINE] = 1;
    // A known value before opening, so the last check can tell that the context was put back after
    // the user tables dialog had changed it.
    help_context_id = 1221;
    HWND dialog = nullptr, data = nullptr, users = nullptr;
    std::string before, after;
    int context_inside = 0;
    drive_steps({wait_for("Attributes", &dialog),
           [&]() {
               before = item_text(dialog, IDC_ATTR_FROM_ATTRIBS_COUNT);
               PostMessageA(dialog, WM_COMMAND, IDC_ATTR_FROM_ATTRIBS, 0);
               return true;
           },
           wait_for("Attach ATTRIB Data to Polylines", &data),
           [&]() {
               // Select all is sent and OK is posted, so all three tags are selected before OK is
               // handled. The count then goes from "( 1 )" to "( 3 )".
               SendMessageA(data, WM_COMMAND, IDC_DATA_SELECT_ALL, 0);
               PostMessageA(data, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               if (find_dialog("Attach ATTRIB Data to Polylines") != nullptr)
                   return false;
               watched = dialog;
               after = item_text(dialog, IDC_ATTR_FROM_ATTRIBS_COUNT);
               PostMessageA(dialog, WM_COMMAND, IDC_ATTR_USER_DEFINED, 0);
               return true;
           },
           wait_for("User Defined Attributes", &users),
           [&]() {
               // Must be read while the inner dialog is open, because the context is set back once
               // it has ended.
               context_inside = help_context_id;
               PostMessageA(users, WM_COMMAND, IDCANCEL, 0);
               return true;
           },
           [&]() {
               if (find_dialog("User Defined Attributes") != nullptr)
                   return false;
               watched = dialog;
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    open_attributes();
    check(before == "( 1 )" && after == "( 3 )", "the ATTRIB count before and after its dialog: " + before + " " + after);
    check(context_inside == 866 && help_context_id == 1221,
          "the user tables dialog has its own help context, and the attributes dialog gets its own back");

    // No tag selected: opening switches the ATTRIB columns of the class off.
    set_tags(0);
    // The switch is set to 1 again so that the change to 0 can be seen. The dialog is cancelled
    // below and the value still ends at 0, so Cancel does not undo what opening switched off.
    attribute_settings.AttribsFromAttribs[CLASS_POLYLINE] = 1;
    std::string count;
    drive_steps({wait_for("Attributes", &dialog), [&]() {
               count = item_text(dialog, IDC_ATTR_FROM_ATTRIBS_COUNT);
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_attributes();
    check(attribute_settings.AttribsFromAttribs[CLASS_POLYLINE] == 0 && count == "( 0 )",
          "without a selected tag the ATTRIB columns are off: " + count);
    attrib_tags_reset();
}

void test_text_attributes()
{
    set_output(KIND_TEXT_LABELS, CLASS_TEXT, SAVE_SHAPEFILE);
    // Text columns are spread over two masks: StdAttribsText for standard ones such as LAYER, and
    // ExtAttribsText for text ones such as TEXT and height. Both start empty, so the TEXT box
    // found checked was set by the dialog.
    attribute_settings.StdAttribsText = 0;
    attribute_settings.ExtAttribsText = 0;
    attribute_settings.TextOutputType = 0;
    HWND dialog = nullptr;
    bool text_on_open = false, text_kept = false, entity_off = false, linetype_hidden = false;
    std::string description, digit_box, underscore_status;
    drive_steps({wait_for("Text Attributes", &dialog),
           [&]() {
               text_on_open = box_checked(dialog, IDC_ATTR_TEXT) && item_text(dialog, IDC_ATTR_TEXT_NAME) == text_attrib_table[TXT_TEXTSTRING].name;
               entity_off = !item_enabled(dialog, IDC_ATTR_ENTITY) && !item_enabled(dialog, IDC_ATTR_HANDLE);
               linetype_hidden = !item_visible(dialog, IDC_ATTR_LINETYPE);
               description = item_text(dialog, IDC_ATTR_TEXT_DESCRIPTION);
               // TEXT is the last checked box here, so the dialog checks it again while handling
               // the click. The next line can read the result at once because click_box sends its
               // message.
               click_box(dialog, IDC_ATTR_TEXT);
               text_kept = box_checked(dialog, IDC_ATTR_TEXT);
               click_box(dialog, IDC_ATTR_TEXT_HEIGHT);
               // A leading digit is refused in a message box, so a close_box step follows before a
               // valid name can be typed.
               SetDlgItemTextA(dialog, IDC_ATTR_TEXT_HEIGHT_NAME, "2HIGH");
               return true;
           },
           [&]() {
               screenshot("text_attributes");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           close_box("Plandor", &digit_box),
           [&]() {
               SetDlgItemTextA(dialog, IDC_ATTR_TEXT_HEIGHT_NAME, "T_HIGH");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    open_dialog(IDD_ATTRIBUTES_TEXT, AttributesTextDlg);
    check(text_on_open, "a Shapefile without text columns opens with TEXT checked");
    check(text_kept, "unchecking the last text box checks TEXT again");
    check(entity_off && linetype_hidden, "ENTITY and HANDLE are disabled and LINETYPE hidden");
    check(description.rfind("Each Text string will be output as a point", 0) == 0,
          "the description of the text output: " + description);
    check(digit_box == "Error:  Database field name cannot begin with a digit.", "a leading digit: " + digit_box);
    // 3 is TEXT (1) plus the height (2). TEXT is in the mask although it was clicked off, because
    // the dialog had checked it again.
    check(attribute_settings.ExtAttribsText == 3 && std::strcmp(text_attrib_table[TXT_HEIGHT].name, "T_HIGH") == 0,
          "OK stores TEXT and TEXT HEIGHT, and a name with '_'");

    // Starts from the masks stored above, 0 and 3. LAYER adds bit 1 to the standard mask, and the
    // font adds bit 6 to the text mask: 3 + 64 = 67.
    drive_steps({wait_for("Text Attributes", &dialog), [&]() {
               click_box(dialog, IDC_ATTR_LAYER);
               click_box(dialog, IDC_ATTR_TEXT_FONT);
               SetDlgItemTextA(dialog, IDC_ATTR_TEXT_NAME, "OTHER");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    open_dialog(IDD_ATTRIBUTES_TEXT, AttributesTextDlg);
    check(attribute_settings.StdAttribsText == 2 && attribute_settings.ExtAttribsText == (3 | (1 << 6)),
          "OK stores LAYER and FONT");

    drive_steps({wait_for("Text Attributes", &dialog), [&]() {
               // LAYER is already checked from the previous run, so this click clears it. Cancel
               // has to undo a removed bit, an added bit and a changed name.
               click_box(dialog, IDC_ATTR_LAYER);
               click_box(dialog, IDC_ATTR_TEXT_STYLE);
               SetDlgItemTextA(dialog, IDC_ATTR_TEXT_NAME, "CHANGED");
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_dialog(IDD_ATTRIBUTES_TEXT, AttributesTextDlg);
    check(attribute_settings.StdAttribsText == 2 && attribute_settings.ExtAttribsText == (3 | (1 << 6)) &&
              std::strcmp(text_attrib_table[TXT_TEXTSTRING].name, "OTHER") == 0,
          "Cancel restores both masks and the names");

    // XYZ text may go without any column.
    set_output(KIND_TEXT_LABELS, CLASS_XYZ, SAVE_XYZ);
    attribute_settings.StdAttribsText = 0;
    // TEXT is the single column and the click removes it. For a Shapefile the dialog would check
    // it again, but here the box stays clear and OK accepts the empty masks.
    attribute_settings.ExtAttribsText = 1;
    drive_steps({wait_for("Text Attributes", &dialog), [&]() {
               click_box(dialog, IDC_ATTR_TEXT);
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    open_dialog(IDD_ATTRIBUTES_TEXT, AttributesTextDlg);
    check(attribute_settings.ExtAttribsText == 0 && attribute_settings.StdAttribsText == 0,
          "XYZ text closes with no column");

    // A Blanking text output with nothing checked is refused with the component box.
    set_output(KIND_TEXT_LABELS, CLASS_TEXT, SAVE_BLANKING);
    attribute_settings.StdAttribsText = 0;
    // The same start as for XYZ, with a third outcome: the box can be cleared, but OK then refuses
    // the empty selection. The step after the message box has to cancel, since the dialog is still
    // open.
    attribute_settings.ExtAttribsText = 1;
    std::string component_box;
    drive_steps({wait_for("Text Attributes", &dialog),
           [&]() {
               click_box(dialog, IDC_ATTR_TEXT);
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           close_box("Error in Entity Attributes selection", &component_box),
           [&]() {
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_dialog(IDD_ATTRIBUTES_TEXT, AttributesTextDlg);
    check(component_box.rfind("At least one component must be checked.", 0) == 0, "no column: " + component_box);
    check(attribute_settings.ExtAttribsText == 1, "Cancel after the refusal restores the text mask");
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // Without the frontend no dialog can be opened, so the program ends with 1 before any test
    // runs.
    if (!start_test_frontend(instance))
        return 1;
    // With no window the timer belongs to the thread, so the message loop of whichever modal
    // dialog is open dispatches it to tick. The id passed in is ignored for such a timer;
    // KillTimer needs the one returned.
    UINT_PTR timer = SetTimer(nullptr, 0, 100, tick);

    // The tests run one after another on this thread, since each blocks in its dialogs. They share
    // the settings and tables, so a new test has to set up what it reads.
    test_lines_names_and_rows();
    test_no_attribute_refused_then_cancel();
    test_points_coordinate_buttons();
    test_field_spec_and_cancel();
    test_field_spec_cancel();
    test_lineweight();
    test_more_attributes_and_inserts();
    test_attribs_and_user_buttons();
    test_xyz_rows_and_xdata_count();
    test_text_attributes();

    KillTimer(nullptr, timer);
    return finish_test_frontend();
}
