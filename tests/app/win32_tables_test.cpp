// The table and data dialogs' test program (winelib, under Xvfb and Wine): opens the real templates of "Save
// Table As..", "Field Specification", "Enter User Attributes Values", "User Defined Attributes", "Values
// Field Entry", the ATTRIB data dialogs and "Extended Entity Data (XData)" with their real procedures on a
// small userdefs.udf and a small drawing with XDATA, drives them from a thread timer inside each modal loop
// (list views with messages, field names edited in place), and checks the table name, the field records,
// the run copy, the XDATA choices and the store after OK and after Cancel. The last line is "N passed, N
// failed"; the exit code is 0 only when nothing failed.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "app/startup.h"
#include "app/win32/dlg_attributes.h"
#include "app/win32/dlg_data.h"
#include "app/win32/dlg_tables.h"
#include "app/win32/frontend.h"
#include "core/profile.h"
#include "core/settings.h"
#include "core/user_tables.h"
#include "core/utils.h"
#include "core/drawing_settings.h"
#include "engine/attrib_tags.h"
#include "engine/drawing.h"
#include "engine/summary.h"
#include "engine/xdata_fields.h"
#include "resources/attributes_resource.h"
#include "resources/resource.h"
#include "resources/tables_resource.h"
#include "tests/app/win32_test_support.h"

namespace {

std::string combo_selection(HWND dialog, int id)
{
    LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR)
        return "<none>";
    char text[300] = "";
    // CB_GETLBTEXT takes no buffer size, so an entry must be shorter than the 300 bytes of text,
    // its end mark included.
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
    return text;
}

// Chooses an entry of a list as the user does: the selection, then the notification.
void choose(HWND dialog, int id, const char *text)
{
    LRESULT at = SendDlgItemMessageA(dialog, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, at, 0);
    // CB_SETCURSEL does not notify the parent, so without this message the dialog would not learn
    // of the new choice. It is sent rather than posted: when choose returns, the dialog has
    // already reacted and the same step can read the dependent controls.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Builds a step that presses one button. It takes a pointer to the handle because the step list is
// built before the dialog exists; the handle is read when the step runs, after wait_for has filled
// it in. The variable pointed to must outlive the run.
std::function<bool()> press(HWND *dialog, int id)
{
    return [dialog, id]() {
        // Posted because the command may open a message box or a further dialog. A sent message
        // would not return until that window was closed, and the step that has to close it could
        // not get its turn.
        PostMessageA(*dialog, WM_COMMAND, id, 0);
        return true;
    };
}

// The store the table tests start from. The number in a field's key is its index in the table:
// V2=2 with L2=Kinds makes field 2 a fixed list, and V3=3 with P3=2 makes field 3 depend on field
// 2. Its two entries pair a parent value with a list and a default, so River leads to Rivers and
// Small. Field 1 is the unselected one, which makes row numbers and field indexes differ in the
// prompt. Many checks below name these values, so change them together.
const char STORE[] =
    "[UserDefinedTables]\nver=1\nTable=survey\nnum=2\n0=survey\n1=other\n"
    "[ValueLists]\nnum=3\n0=Kinds\n1=Roads\n2=Rivers\n"
    "[Kinds]\ntype=valueslist\nnum=2\n0=Road\n1=River\n"
    "[Roads]\ntype=valueslist\nnum=2\n0=Main\n1=Side\n"
    "[Rivers]\ntype=valueslist\nnum=2\n0=Big\n1=Small\n"
    "[survey]\nprompt=1\n"
    "0=NAME\nS0=1\nW0=3\nD0=ab\n"
    "1=SKIP\nS1=0\n"
    "2=KIND\nS2=1\nV2=2\nL2=Kinds\nD2=River\n"
    "3=SUB\nS3=1\nV3=3\nP3=2\nPN3=2\nP3V0=Road\nP3L0=Roads\nP3D0=Side\nP3V1=River\nP3L1=Rivers\nP3D1=Small\n"
    "4=COUNT\nS4=1\nT4=I\nW4=5\nD4=7\n"
    "[other]\n0=PIPE\nS0=1\n";

// Puts the store back to STORE and loads its current table, so that a test does not depend on what
// the one before it saved, renamed or deleted.
void write_store()
{
    const char *home = std::getenv("PLANDOR_HOME");
    std::string path = std::string(home ? home : ".") + "/userdefs.udf";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fputs(STORE, f);
        std::fclose(f);
    }
    // The order matters: the file is on disk first, then the state kept in memory is reset, then
    // the path is set, and the load comes last because it takes no argument and finds the store
    // through that state.
    profile_reset();
    user_tables_reset();
    copy_bounded(user_tables_path, path.c_str(), PATH_SIZE - 1);
    load_user_table();
}

// Returns the store as it stands on disk, for checks on what a dialog really saved. A file that
// cannot be opened gives an empty string, so a check that expects a text fails, while one that
// expects a text to be absent passes.
std::string store_text()
{
    // Values put into the profile may still be waiting in memory; without this flush the file
    // could show the state before the dialog's last writes.
    profile_flush_all();
    std::string text;
    FILE *f = std::fopen(user_tables_path, "rb");
    if (f == nullptr)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

// Finds a part anywhere in the text, with case respected and no regard to line ends or sections:
// "D4=12" would also be found in "D4=123". Choose parts that the starting store does not already
// contain when a check is meant to prove a change.
bool has(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}

// True only for a plain check mark; the third, indeterminate state of a check box counts as not
// checked.
bool checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// ---------------------------------------------------------------------------------------------------------
// Cases
// ---------------------------------------------------------------------------------------------------------

void test_save_table_as()
{
    // Starts with "survey" as the current table and "other" as the second listed one, the name the
    // refusal below runs into.
    write_store();
    HWND dialog = nullptr;
    std::string blank, exists;
    // The steps are handed over before the dialog opens, because open_dialog does not return until
    // the dialog has ended. They hold references to this function's locals, which is sound since
    // they run inside that call. Both refusals keep the dialog open, so one run covers the blank
    // name, the listed name and the accepted one.
    drive_steps({wait_for("Save Table As..", &dialog),
           [&]() {
               screenshot("save_table_as");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           close_box("Error", &blank),
           [&]() {
               // The store lists this table as "other". Typing it in capitals shows that the
               // comparison ignores case, while the message repeats the name as it was typed.
               SetDlgItemTextA(dialog, IDC_TABLE_NEW_NAME, "OTHER");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           close_box("Error", &exists),
           [&]() {
               SetDlgItemTextA(dialog, IDC_TABLE_NEW_NAME, "rivers2");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    INT_PTR result = open_dialog(IDD_SAVE_TABLE_AS, SaveTableAsDlg);
    check(blank == "Table name cannot be blank", "a blank name is refused, not '" + blank + "'");
    check(exists == "Table 'OTHER' already exists", "a listed name is refused, not '" + exists + "'");
    check(result == 1, "Save Table As.. ends with 1 on OK");
    check(std::strcmp(user_table_name, "rivers2") == 0, std::string("the new name is current: ") + user_table_name);

    // The second run starts from "rivers2", the name the first run left behind, so the Cancel
    // check depends on the OK above. wait_for fills dialog again with the new window's handle.
    drive_steps({wait_for("Save Table As..", &dialog), [&]() {
               SetDlgItemTextA(dialog, IDC_TABLE_NEW_NAME, "never");
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    result = open_dialog(IDD_SAVE_TABLE_AS, SaveTableAsDlg);
    check(result == 0, "Save Table As.. ends with 0 on Cancel");
    check(std::strcmp(user_table_name, "rivers2") == 0, "Cancel keeps the name");
}

// Runs the field dialog three times on field 0: a change to Integer, a change to Numeric with too
// many decimals, and a change that is cancelled. The third run has no setup of its own and expects
// the type, width and decimals that the second one stored.
void test_field_spec()
{
    write_store();
    // The dialog gets no row as an argument; it edits the record this index points to, so the
    // index must be set before the dialog opens.
    user_table_current_row = 0;
    // Replaces the store's width of 3, which an integer field could keep, by one that is too wide
    // for it, so that choosing Integer has to change the width.
    user_field_table[0].width = 40;
    HWND dialog = nullptr;
    std::string width_after_integer, decimals_enabled_for_character;
    bool type_list_shown = false, numeric_hidden = false, decimals_off = false, decimals_on = false;
    drive_steps({wait_for("Field Specification", &dialog), [&]() {
               type_list_shown = item_visible(dialog, IDC_SPEC_TYPE);
               numeric_hidden = !item_visible(dialog, IDC_SPEC_NUMERIC);
               decimals_off = !item_enabled(dialog, IDC_SPEC_DECIMALS);
               choose(dialog, IDC_SPEC_TYPE, "Integer");
               // The width is read before OK is pressed: the dialog adjusts it as soon as the type
               // changes, from 40 to 20, and does not wait for the field to be stored.
               width_after_integer = combo_selection(dialog, IDC_SPEC_WIDTH);
               screenshot("field_definition");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    open_dialog(IDD_FIELD_SPEC, UserAttribFieldSpecDlg);
    check(type_list_shown && numeric_hidden, "the type list is shown and the static 'Numeric' hidden");
    check(decimals_off, "decimals are disabled for a character field");
    check(width_after_integer == "20", "Character 40 to Integer selects width 20, not " + width_after_integer);
    check(user_field_table[0].type == FIELD_INTEGER && user_field_table[0].width == 20,
          "OK stores Integer width 20: " + std::to_string(user_field_table[0].type) + " " +
              std::to_string(user_field_table[0].width));

    // Numeric from width 2 gives 16; decimals 8 with width 6 are stored as 4.
    user_field_table[0].type = FIELD_CHARACTER;
    // Starts from a width at the other end of the range. Here the change of type has to raise the
    // width, from 2 to 16, where the first run had to lower it from 40 to 20.
    user_field_table[0].width = 2;
    std::string width_after_numeric;
    drive_steps({wait_for("Field Specification", &dialog), [&]() {
               choose(dialog, IDC_SPEC_TYPE, "Numeric");
               width_after_numeric = combo_selection(dialog, IDC_SPEC_WIDTH);
               decimals_on = item_enabled(dialog, IDC_SPEC_DECIMALS);
               // The width goes from the proposed 16 to 6 before 8 decimals are chosen, a pair
               // that does not fit together. The stored record keeps the width and has its
               // decimals brought down to 4, two less than the width.
               choose(dialog, IDC_SPEC_WIDTH, "6");
               choose(dialog, IDC_SPEC_DECIMALS, "8");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    open_dialog(IDD_FIELD_SPEC, UserAttribFieldSpecDlg);
    check(width_after_numeric == "16", "Numeric from width 2 selects 16, not " + width_after_numeric);
    check(decimals_on, "decimals are enabled for floating point");
    check(user_field_table[0].type == FIELD_DOUBLE && user_field_table[0].width == 6 &&
              user_field_table[0].decimals == 4,
          "width 6 with decimals 8 is stored as 6,4: " + std::to_string(user_field_table[0].width) + "," +
              std::to_string(user_field_table[0].decimals));

    // Cancel after changing the type puts the field back.
    drive_steps({wait_for("Field Specification", &dialog), [&]() {
               choose(dialog, IDC_SPEC_TYPE, "Character");
               choose(dialog, IDC_SPEC_WIDTH, "200");
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    INT_PTR result = open_dialog(IDD_FIELD_SPEC, UserAttribFieldSpecDlg);
    // This dialog ends with 1 on Cancel too, so the result does not tell the two endings apart;
    // the comparison of the field record is what proves that nothing was taken over.
    check(result == 1, "Field Specification ends with 1 on Cancel");
    check(user_field_table[0].type == FIELD_DOUBLE && user_field_table[0].width == 6 &&
              user_field_table[0].decimals == 4,
          "Cancel restores type, width and decimals");
}

// Follows the prompt through two refused OKs to an accepted one, then through Cancel. It also
// proves that the typed values go to the run's copy of the fields and leave the working set alone.
void test_prompt()
{
    write_store();
    // The prompt edits the batch copy, so the copy has to be made from the freshly loaded table
    // before the prompt is asked for or opened.
    copy_user_tables_to_batch();
    attribute_settings.UserDefinedAttributes = 1;
    check(user_table_wants_prompt() == 1, "a table with prompt=1 and selected fields asks before a run");
    HWND dialog = nullptr;
    std::string labels[4], sub_after_open, sub_after_road, long_status, integer_status, final_status;
    bool row4_hidden = false, edit0_shown = false, fixed1_shown = false;
    drive_steps({wait_for("Enter User Attributes Values", &dialog),
           [&]() {
               // Rows are packed, with unselected fields left out. Fields 0, 2, 3 and 4 are
               // selected, so rows 0 to 3 show NAME, KIND, SUB and COUNT, and row 3 belongs to
               // field 4. The checks on the stored values use field indexes, the steps use rows.
               for (int r = 0; r < 4; r++)
                   labels[r] = item_text(dialog, IDC_ROW_LABEL0 + r);
               row4_hidden = !item_visible(dialog, IDC_ROW_LABEL0 + 4);
               // NAME has no value source in the store and gets an edit box, while KIND has a
               // fixed list and gets a combo box. Each row has both controls in the template, and
               // one of them is hidden.
               edit0_shown = item_visible(dialog, IDC_ROW_EDIT0) && !item_visible(dialog, IDC_ROW_LIST0);
               fixed1_shown = item_visible(dialog, IDC_ROW_FIXED0 + 1);
               // KIND starts with its default River, whose entry in SUB's table names the list
               // Rivers and the default Small.
               sub_after_open = combo_selection(dialog, IDC_ROW_FIXED0 + 2);
               // The parent's value changes: the dependent row follows it.
               choose(dialog, IDC_ROW_FIXED0 + 1, "Road");
               // Road is the other entry, with the list Roads and the default Side. The row must
               // change at once, since this is read in the same step as the choice.
               sub_after_road = combo_selection(dialog, IDC_ROW_FIXED0 + 2);
               // Painting normally waits for the message loop, which does not turn while a step is
               // running. RDW_UPDATENOW paints the dialog and its controls now, so the screenshot
               // shows the state after the choices above.
               RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
               screenshot("enter_user_attributes_values");
               // Four characters for a field of width 3, the smallest length that has to be
               // refused.
               SetDlgItemTextA(dialog, IDC_ROW_EDIT0, "abcd");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               // The refusal goes to the status line and opens no box, so the next step can read
               // it directly. The dialog is still open at this point, with the typed values in
               // place.
               long_status = item_text(dialog, IDC_TABLE_STATUS);
               // The first value is corrected before the second is spoiled; otherwise the length
               // error would be reported again and the integer check would not be reached. The
               // edit box of row 3 is COUNT's.
               SetDlgItemTextA(dialog, IDC_ROW_EDIT0, "xyz");
               SetDlgItemTextA(dialog, IDC_ROW_EDIT0 + 3, "abc");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               integer_status = item_text(dialog, IDC_TABLE_STATUS);
               SetDlgItemTextA(dialog, IDC_ROW_EDIT0 + 3, "12");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    int result = prompt_user_attribs(main_window_state.hidden);
    check(labels[0] == "NAME" && labels[1] == "KIND" && labels[2] == "SUB" && labels[3] == "COUNT",
          "rows show the selected fields in order: " + labels[0] + "," + labels[1] + "," + labels[2] + "," +
              labels[3]);
    check(row4_hidden, "rows beyond the selected fields are hidden");
    check(edit0_shown && fixed1_shown, "each row shows the control of its value source");
    check(sub_after_open == "Small", "the dependent row follows the parent's default: " + sub_after_open);
    check(sub_after_road == "Side", "the dependent row follows the parent's new value: " + sub_after_road);
    check(long_status == "Error: Value length (4) exceeds length of field (3)",
          "a value longer than its field is refused: " + long_status);
    check(integer_status.find("is not an integer") != std::string::npos,
          "a non-integer value in an integer row is refused: " + integer_status);
    check(result == 1, "the prompt ends with 1 on OK");
    check(std::strcmp(batch_user_field_defns[0].default_text, "xyz") == 0,
          std::string("the run copy holds the typed text: ") + batch_user_field_defns[0].default_text);
    // The value typed in row 3 is expected at index 4, because SKIP has no row but keeps its place
    // among the fields.
    check(batch_user_field_defns[4].default_int == 12, "the run copy holds the integer");
    // The defaults ab and 7 come from the store. If the prompt wrote to the working set, values
    // typed for one run would turn into the table's defaults.
    check(std::strcmp(user_field_defns[0].default_text, "ab") == 0 && user_field_defns[4].default_int == 7,
          "the working set keeps its defaults");

    drive_steps({wait_for("Enter User Attributes Values", &dialog), press(&dialog, IDCANCEL)});
    check(prompt_user_attribs(main_window_state.hidden) == 0, "the prompt ends with 0 on Cancel");
    // The table still asks for a prompt and still has selected fields, so the answer 0 below can
    // only come from this switch.
    attribute_settings.UserDefinedAttributes = 0;
    check(user_table_wants_prompt() == 0, "no prompt while user columns are off");
}

// Switches to another table inside the dialog and then cancels. Switching replaces the fields in
// memory and the current table, so Cancel has to bring back the name, the fields and the store's
// entry, and each of these is checked separately.
void test_user_tables_cancel_after_switch()
{
    write_store();
    attribute_settings.UserDefinedAttributes = 1;
    HWND dialog = nullptr;
    std::string name0, table, name0_after, skip_default_enabled;
    bool select0 = false, select1 = false, default1_enabled = true, delete_enabled = false;
    drive_steps({wait_for("User Defined Attributes", &dialog), [&]() {
               name0 = item_text(dialog, IDC_UDA_NAME0);
               table = combo_selection(dialog, IDC_UDA_TABLES);
               // The store has S0=1 and S1=0. Unlike the prompt, this dialog gives unselected
               // fields a row as well, so a row number here is also the field's index.
               select0 = checked(dialog, IDC_UDA_SELECT0);
               select1 = checked(dialog, IDC_UDA_SELECT0 + 1);
               default1_enabled = item_enabled(dialog, IDC_ROW_EDIT0 + 1);
               delete_enabled = item_enabled(dialog, IDC_UDA_DELETE);
               RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
               screenshot("user_defined_attributes");
               choose(dialog, IDC_UDA_TABLES, "other");
               // Read right after the switch and before Cancel: it proves that the other table's
               // fields really were loaded, without which the checks on restoring would prove
               // nothing.
               name0_after = item_text(dialog, IDC_UDA_NAME0);
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    INT_PTR result = open_user_tables_dialog(main_window_state.hidden);
    check(name0 == "NAME" && table == "survey", "the dialog opens on the current table: " + table + "/" + name0);
    check(select0 && !select1, "the select boxes show the fields' flags");
    check(!default1_enabled, "an unselected row's value is disabled");
    check(delete_enabled, "Delete Table is enabled with two tables");
    check(name0_after == "PIPE", "switching the table shows its fields: " + name0_after);
    // The result is 1 even on Cancel, so a caller cannot use it to learn whether changes were
    // kept.
    check(result == 1, "the dialog ends with 1 on Cancel");
    check(std::strcmp(user_table_name, "survey") == 0, std::string("Cancel brings back the table's name: ") +
                                                           user_table_name);
    check(std::strcmp(user_field_table[0].name, "NAME") == 0, "Cancel brings back the table's fields");
    check(has(store_text(), "Table=survey"), "Cancel writes the first table back as current");
    // The next load reads the first table, not the one switched to.
    user_table_loaded = 0;
    // With the loaded mark cleared, this load goes back to the store. The check after it is
    // therefore about what was saved, while the ones above are about what is in memory.
    load_user_table();
    check(std::strcmp(user_field_table[0].name, "NAME") == 0, "the store's current table is the first again");
}

// Enters a default that does not suit an integer field, tries OK and then Save Table with it, and
// finally corrects it. Both buttons must refuse the same value and leave the dialog open for the
// next attempt.
void test_user_tables_bad_default()
{
    write_store();
    attribute_settings.UserDefinedAttributes = 1;
    // Cleared beforehand so that the 1 found after OK is known to have been set by the dialog.
    attribute_settings.UseUserDefinedAttribs = 0;
    HWND dialog = nullptr;
    std::string box, save_box, save_status;
    drive_steps({wait_for("User Defined Attributes", &dialog),
           [&]() {
               // Row 4 is COUNT here, since this dialog also shows the unselected SKIP; in the
               // prompt the same field is in row 3. The value is a whole number, but the sign
               // alone makes it unacceptable.
               SetDlgItemTextA(dialog, IDC_ROW_EDIT0 + 4, "-5");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           close_box("Plandor", &box), press(&dialog, IDC_UDA_SAVE), close_box("Plandor", &save_box),
           [&]() {
               save_status = item_text(dialog, IDC_TABLE_STATUS);
               SetDlgItemTextA(dialog, IDC_ROW_EDIT0 + 4, "12");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    open_user_tables_dialog(main_window_state.hidden);
    check(has(box, "Default value '-5' for field 'COUNT' is not an integer."), "a signed integer default is refused: " + box);
    check(save_status == "Error in data. Table not saved", "Save Table after a bad default: " + save_status);
    std::string store = store_text();
    // The default may stand under index 4 or 3. The store started with D4=7 and no D3 of this
    // value, so either match proves that the new 12 was written.
    check(has(store, "D4=12") || has(store, "D3=12"), "OK writes the table with the new default");
    check(attribute_settings.UseUserDefinedAttribs == 1, "OK switches user columns on for the drawing on screen too");
}

// Deletes the current table, then switches user columns off, then cancels. Cancel is expected to
// undo the switch but not the deletion, which has already been written to the store.
void test_user_tables_delete()
{
    write_store();
    attribute_settings.UserDefinedAttributes = 1;
    HWND dialog = nullptr;
    std::string confirm, table_after;
    bool delete_after = true, rows_off = false, delete_off = false;
    // The deletion waits for an answer, so its button is posted and the box is a step of its own.
    // The checks after the run rely on close_box giving the answer that lets the deletion go
    // ahead.
    drive_steps({wait_for("User Defined Attributes", &dialog), press(&dialog, IDC_UDA_DELETE),
           close_box("Confirm", &confirm), [&]() {
               table_after = combo_selection(dialog, IDC_UDA_TABLES);
               delete_after = item_enabled(dialog, IDC_UDA_DELETE);
               // Switching user columns off disables every row.
               CheckDlgButton(dialog, IDC_UDA_OUTPUT, BST_UNCHECKED);
               // CheckDlgButton only changes the mark and sends no notification, so the click is
               // reported by hand. Sending it makes the dialog enable or disable its rows before
               // the next lines look at them.
               SendMessageA(dialog, WM_COMMAND, IDC_UDA_OUTPUT, 0);
               rows_off = !item_enabled(dialog, IDC_UDA_SELECT0) && !item_enabled(dialog, IDC_UDA_NAME0);
               delete_off = !item_enabled(dialog, IDC_UDA_DELETE);
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_user_tables_dialog(main_window_state.hidden);
    check(confirm == "Delete table 'survey' ?", "deleting asks first: " + confirm);
    check(table_after == "other", "the remaining table becomes current: " + table_after);
    check(!delete_after, "the last table cannot be deleted");
    check(rows_off && delete_off, "with user columns off the rows and Delete Table are disabled");
    std::string store = store_text();
    // The list began as 0=survey, 1=other with num=2. After the deletion "other" has moved to
    // index 0 and the count is 1; neither "0=other" nor "num=1" occurs in the starting store.
    check(!has(store, "[survey]") && has(store, "0=other") && has(store, "num=1"), "the table list is renumbered");
    check(attribute_settings.UserDefinedAttributes == 1, "Cancel brings back the user columns switch");
    check(std::strcmp(user_table_name, "other") == 0, "a deleted table is not brought back by Cancel");
}

// Fills the tag table by hand with three tags, so that the ATTRIB dialogs can be tested without
// reading a drawing. OWNER and NAME tie at 2 while AREA stands out with 9, and AREA alone belongs
// to two blocks; the sorting and parent column checks rely on both facts.
void set_tags()
{
    // Owners are appended further down, so the table is emptied first; otherwise a second call
    // would add the blocks to those of the test before.
    attrib_tags_reset();
    const char *names[] = {"OWNER", "AREA", "NAME"};
    int counts[] = {2, 9, 2};
    for (int i = 0; i < 3; i++) {
        attrib_tags[i].tag = names[i];
        attrib_tags[i].count = counts[i];
        attrib_tag_owner owner{};
        owner.block_name = "INFO";
        owner.count = counts[i];
        attrib_tags[i].owners.push_back(owner);
        // Clears the column record, its selection included, so that a choice made in an earlier
        // test does not show up as already checked.
        attrib_tag_columns[i] = {};
    }
    // Gives AREA its second parent block. This is what makes the dialog show its note and mark the
    // parent as "INFO*".
    attrib_tag_owner tree{};
    tree.block_name = "TREE";
    tree.count = 7;
    attrib_tags[1].owners.push_back(tree);
    attrib_tag_count = 3;
}

// Reads one cell of a report list by message. The text starts empty and stays so when the row does
// not exist, so a missing row shows up as a failed comparison.
std::string list_cell(HWND list, int row, int column)
{
    char text[300] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

// Imitates the notification a list view sends to its parent when a column header is clicked: no
// item (-1), and the column in iSubItem. It goes straight to the dialog and has been handled on
// return, so the new order can be read on the next line.
void click_column(HWND dialog, int column)
{
    NMLISTVIEW nm = {};
    nm.hdr.hwndFrom = GetDlgItem(dialog, IDC_DATA_LIST);
    nm.hdr.idFrom = IDC_DATA_LIST;
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iItem = -1;
    nm.iSubItem = column;
    SendMessageA(dialog, WM_NOTIFY, IDC_DATA_LIST, reinterpret_cast<LPARAM>(&nm));
}

// Covers the tag list of the polygon dialog: the refusal with nothing checked, sorting by count
// and by name, and above all that check marks stay with their tags when the rows change places.
void test_attrib_data_polygon()
{
    set_tags();
    attribute_settings.AttribsFromAttribs[CLASS_POLYGON] = 1;
    HWND dialog = nullptr;
    int rows = 0;
    bool note = false;
    std::string parent_area, none_status, first_by_count, first_by_count_again, first_by_name;
    drive_steps({wait_for("Attach ATTRIB Data to Polygons", &dialog),
           [&]() {
               HWND list = GetDlgItem(dialog, IDC_DATA_LIST);
               rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
               note = item_visible(dialog, IDC_DATA_NOTE);
               // Rows are still in tag order before the first sort, so row 1 is AREA; column 2
               // holds the parent block.
               parent_area = list_cell(list, 1, 2);
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               HWND list = GetDlgItem(dialog, IDC_DATA_LIST);
               none_status = item_text(dialog, IDC_TABLE_STATUS);
               // Everything is checked before sorting, so the marks have to travel with their rows
               // through three changes of order.
               SendMessageA(dialog, WM_COMMAND, IDC_DATA_SELECT_ALL, 0);
               click_column(dialog, 1);
               // The first click on the count column sorts downwards, with 9 on top. The second
               // turns it round, and the 2 of OWNER comes first; NAME has the same count but
               // stands later in the tag table.
               first_by_count = list_cell(list, 0, 0);
               click_column(dialog, 1);
               first_by_count_again = list_cell(list, 0, 0);
               click_column(dialog, 0);
               first_by_name = list_cell(list, 0, 0); // AREA, NAME, OWNER
               // In name order row 1 is NAME, which is tag 2 in the table. If the dialog stored
               // marks by row number, tag 1 would lose its selection instead; the last check
               // expects 1, 1, 0 for tags 0 to 2.
               ListView_SetCheckState(list, 1, FALSE); // NAME
               RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
               screenshot("attach_attrib_data_to_polygons");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    INT_PTR result = open_attrib_data_dialog(main_window_state.hidden, CLASS_POLYGON);
    check(rows == 3, "the list shows every tag: " + std::to_string(rows));
    check(note, "the note shows while a tag has several parent blocks");
    check(parent_area == "INFO*", "the parent column marks a tag with several blocks: " + parent_area);
    check(none_status == "At least 1 Attrib Field name must be selected.", "OK with no row checked is refused: " +
                                                                              none_status);
    check(first_by_count == "AREA", "a count sort puts the largest count first: " + first_by_count);
    check(first_by_count_again == "OWNER", "a second click reverses the order: " + first_by_count_again);
    check(first_by_name == "AREA", "a name sort starts ascending: " + first_by_name);
    check(result == 1, "the dialog ends with 1");
    check(attrib_tag_columns[0].selected == 1 && attrib_tag_columns[1].selected == 1 &&
              attrib_tag_columns[2].selected == 0,
          "OK stores each row's check in its own tag, whatever the order");
}

// Tries to switch point attributes on while block inserts are off, answers No to the question,
// changes the other settings and cancels. Neither the refused switch nor the cancelled changes may
// reach the settings.
void test_attrib_data_points_cancel()
{
    set_tags();
    // The selection and the criteria start at values other than the ones the steps set, so that
    // the checks after Cancel can tell a restored value from one that was left changed.
    attrib_tag_columns[2].selected = 1;
    attribute_settings.AttribsFromAttribs[CLASS_POINT] = 0;
    attribute_settings.PointAttribsCriteria = 1;
    // With this switch already on there would be nothing to ask, and the step waiting for the
    // question would not find its box.
    class_entity_switches.Insert[CLASS_POINT] = 0;
    HWND dialog = nullptr;
    std::string question, status;
    bool still_off = false;
    drive_steps({wait_for("Points with Attrib Data", &dialog),
           [&]() {
               CheckDlgButton(dialog, IDC_DATA_FROM_ATTRIBS, BST_CHECKED);
               // Posted, unlike the same kind of click in other tests, because this one opens a
               // message box; a sent click would hold the step until the box was answered.
               PostMessageA(dialog, WM_COMMAND, IDC_DATA_FROM_ATTRIBS, 0);
               return true;
           },
           [&]() {
               HWND box = find_dialog("Message:  Block Insertions need to be selected first.");
               // A step that answers false has not done its work yet and is tried again at a later
               // tick. This is how the test waits for a window without blocking the loop that has
               // to create it.
               if (box == nullptr)
                   return false;
               // 0xFFFF is the control id that a message box gives to its text.
               question = item_text(box, 0xFFFF);
               PostMessageA(box, WM_COMMAND, IDNO, 0);
               return true;
           },
           [&]() {
               status = item_text(dialog, IDC_TABLE_STATUS);
               // The box closes before the dialog has dealt with the answer, so an empty status
               // line means the step came too early and has to wait.
               if (status.empty())
                   return false;
               // The step before set the mark itself, so finding it gone shows that the dialog
               // took it back after the answer No.
               still_off = !checked(dialog, IDC_DATA_FROM_ATTRIBS);
               RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
               screenshot("points_with_attrib_data");
               // Changes both the selection and the criteria, to give Cancel something to undo.
               SendMessageA(dialog, WM_COMMAND, IDC_DATA_CLEAR_ALL, 0);
               CheckRadioButton(dialog, IDC_DATA_CRITERIA_ALL, IDC_DATA_CRITERIA_NONE, IDC_DATA_CRITERIA_NONE);
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_attrib_data_dialog(main_window_state.hidden, CLASS_POINT);
    check(question.find("'Block Insertion Points' need to be selected") != std::string::npos,
          "switching on asks for block inserts: " + question);
    check(still_off && attribute_settings.AttribsFromAttribs[CLASS_POINT] == 0, "answering No leaves it off");
    check(status == "'Block Insertion Points' not enabled.  Press 'Cancel' to exit this dialog.", "No: " + status);
    check(class_entity_switches.Insert[CLASS_POINT] == 0, "No leaves the Insert switch off");
    check(attribute_settings.PointAttribsCriteria == 1 && attrib_tag_columns[2].selected == 1,
          "Cancel restores the criteria and the selection");
}

// Checks the parts in which these two dialogs differ from the others: the choice of source for
// polylines, and the explanation shown for multipatch shapes.
void test_attrib_data_polyline_and_multipatch()
{
    set_tags();
    attribute_settings.AttribsFromAttribs[CLASS_POLYLINE] = 1;
    attribute_settings.AttribsSource[CLASS_POLYLINE] = 1;
    HWND dialog = nullptr;
    bool near_checked = false, explained = false;
    drive_steps({wait_for("Attach ATTRIB Data to Polylines", &dialog), [&]() {
               // Both buttons are looked at, so that a dialog with the two of them checked would
               // fail as well.
               near_checked = checked(dialog, IDC_DATA_SOURCE_NEAR) && !checked(dialog, IDC_DATA_SOURCE_BLOCK);
               // Moves to the other source and checks all tags; after Cancel the source must be 1
               // again and the first tag unselected.
               CheckRadioButton(dialog, IDC_DATA_SOURCE_NEAR, IDC_DATA_SOURCE_BLOCK, IDC_DATA_SOURCE_BLOCK);
               SendMessageA(dialog, WM_COMMAND, IDC_DATA_SELECT_ALL, 0);
               RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
               screenshot("attach_attrib_data_to_polylines");
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_attrib_data_dialog(main_window_state.hidden, CLASS_POLYLINE);
    check(near_checked, "the polyline dialog shows AttribsSource 1 as the nearby INFO block");
    check(attribute_settings.AttribsSource[CLASS_POLYLINE] == 1 && attrib_tag_columns[0].selected == 0,
          "Cancel restores the source and the selection");

    drive_steps({wait_for("Attach ATTRIB Data to Multipatch Shapes", &dialog), [&]() {
               explained = item_visible(dialog, IDC_DATA_EXPLAIN);
               RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
               screenshot("attach_attrib_data_to_multipatch");
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_attrib_data_dialog(main_window_state.hidden, CLASS_MULTIPATCH);
    check(explained, "the multipatch dialog explains where its ATTRIB data comes from");
}

// Covers the tolerance of the text dialog: its format, its dependence on the parallel switch, its
// upper limit, and Cancel. The second run expects the 12.5 which the first one stored.
void test_attribs_from_text()
{
    attribute_settings.AttribsFromText = 0;
    text_must_be_parallel = 0;
    text_parallel_tolerance = 4.0;
    HWND dialog = nullptr;
    std::string shown, refused;
    bool tolerance_off = false, tolerance_on = false;
    drive_steps({wait_for("Attributes from Text", &dialog),
           [&]() {
               shown = item_text(dialog, IDC_TEXT_TOLERANCE);
               tolerance_off = !item_enabled(dialog, IDC_TEXT_TOLERANCE);
               CheckDlgButton(dialog, IDC_TEXT_PARALLEL, BST_CHECKED);
               // The mark set above sends nothing by itself; this message makes the dialog enable
               // the tolerance box, which is read on the next line.
               SendMessageA(dialog, WM_COMMAND, IDC_TEXT_PARALLEL, 0);
               tolerance_on = item_enabled(dialog, IDC_TEXT_TOLERANCE);
               RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
               screenshot("attributes_from_text");
               // One above the upper limit of 30, and refused in the status line, so the dialog
               // remains open for the correction in the next step.
               SetDlgItemTextA(dialog, IDC_TEXT_TOLERANCE, "31");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               refused = item_text(dialog, IDC_TABLE_STATUS);
               SetDlgItemTextA(dialog, IDC_TEXT_TOLERANCE, "12.5");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    DialogBoxParamA(main_window_state.instance, MAKEINTRESOURCEA(IDD_ATTRIBS_FROM_TEXT), main_window_state.hidden,
                    AttribsFromTextDlg, 0);
    check(shown == "4.0000", "the tolerance is shown with four decimals: " + shown);
    check(tolerance_off && tolerance_on, "the tolerance follows the parallel switch");
    check(refused == "Error: Parallel tolerance should be between 0.0 and 30.0", "31 degrees is refused: " + refused);
    // The exact comparison is sound because 12.5 has an exact binary form; a value such as 12.1
    // would make it depend on how the text is converted.
    check(text_parallel_tolerance == 12.5 && text_must_be_parallel == 1, "OK takes 12.5 degrees");

    drive_steps({wait_for("Attributes from Text", &dialog), [&]() {
               CheckDlgButton(dialog, IDC_TEXT_FROM_TEXT, BST_CHECKED);
               SendMessageA(dialog, WM_COMMAND, IDC_TEXT_FROM_TEXT, 0);
               // A valid tolerance is typed here, so that only Cancel, and not a refusal, can keep
               // it out of the settings.
               SetDlgItemTextA(dialog, IDC_TEXT_TOLERANCE, "1");
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    DialogBoxParamA(main_window_state.instance, MAKEINTRESOURCEA(IDD_ATTRIBS_FROM_TEXT), main_window_state.hidden,
                    AttribsFromTextDlg, 0);
    check(attribute_settings.AttribsFromText == 0 && text_parallel_tolerance == 12.5,
          "Cancel restores the switch and the tolerance");
}


// ---------------------------------------------------------------------------------------------------------
// "Values Field Entry"
// ---------------------------------------------------------------------------------------------------------

// Entry texts of a list control, in order.
std::vector<std::string> combo_entries(HWND dialog, int id)
{
    std::vector<std::string> entries;
    // A control that does not exist or is no combo box gives a count of 0 or less, so the loop
    // does not run and the result is an empty list.
    LRESULT n = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++) {
        char text[300] = "";
        SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    return entries;
}

// Opens the value dialog for one field of the table and returns its result. The dialog learns the
// field from the shared row index, so the index has to be set first; it stays set afterwards.
INT_PTR open_values_entry(int row)
{
    user_table_current_row = row;
    return open_dialog(IDD_VALUES_ENTRY, ValuesEntryFieldSpecDlg);
}

// Opens the dialog on COUNT, an integer field with a plain default. A refused default must leave
// the dialog open, and the corrected one must arrive in the field record as a number.
void test_values_entry_single_edit()
{
    write_store();
    HWND dialog = nullptr;
    std::string shown, box;
    std::vector<std::string> types;
    bool edit_shown = false, list_hidden = false, still_open = false;
    drive_steps({wait_for("Values Field Entry", &dialog),
           [&]() {
               // Four entry types are expected here: KIND is selected and has a fixed list, so
               // COUNT could depend on it.
               types = combo_entries(dialog, IDC_VE_TYPE);
               shown = item_text(dialog, IDC_VE_EDIT);
               edit_shown = item_visible(dialog, IDC_VE_EDIT);
               list_hidden = !item_visible(dialog, IDC_VE_LIST) && !item_visible(dialog, IDC_VE_PARENT);
               RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
               screenshot("values_field_entry_single_edit");
               SetDlgItemTextA(dialog, IDC_VE_EDIT, "-5");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           close_box("Plandor", &box),
           [&]() {
               // Looked up by title instead of using the old handle, which would not show by
               // itself whether the window still exists.
               still_open = find_dialog("Values Field Entry") != nullptr;
               SetDlgItemTextA(dialog, IDC_VE_EDIT, "12");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    INT_PTR result = open_values_entry(4);
    check(types.size() == 4 && types[3] == "Values List:  Dependant",
          "Dependant is offered while another selected field has a list: " + std::to_string(types.size()));
    check(shown == "7" && edit_shown && list_hidden, "a single edit shows its default alone: " + shown);
    check(has(box, "'-5'") && has(box, "is not an integer"), "a bad default gets the check's message: " + box);
    check(still_open, "a refused default keeps the dialog open");
    check(result == 1 && user_field_defns[4].default_int == 12 && user_field_defns[4].has_default,
          "OK stores the corrected default: " + std::to_string(user_field_defns[4].default_int));
}

// Opens the dialog on KIND, changes its entry type and cancels. Changing the type rearranges the
// dialog at once, so this proves that the field record itself is not touched before OK.
void test_values_entry_cancel_keeps_the_source()
{
    write_store();
    HWND dialog = nullptr;
    std::vector<std::string> types;
    std::string type, list, default_value;
    drive_steps({wait_for("Values Field Entry", &dialog), [&]() {
               types = combo_entries(dialog, IDC_VE_TYPE);
               type = combo_selection(dialog, IDC_VE_TYPE);
               list = combo_selection(dialog, IDC_VE_LIST);
               default_value = combo_text(GetDlgItem(dialog, IDC_VE_DEFAULT_LIST));
               choose(dialog, IDC_VE_TYPE, "Single Edit");
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    INT_PTR result = open_values_entry(2);
    // SUB has a list too, but a dependent one, and that does not make it a possible parent. With
    // KIND itself left out no candidate remains, so three types are offered instead of the four
    // that COUNT gets.
    check(types.size() == 3, "Dependant is missing when no other field has a list: " + std::to_string(types.size()));
    check(type == "Values List:  Fixed" && list == "Kinds" && default_value == "River",
          "a fixed list shows its list and default: " + type + "/" + list + "/" + default_value);
    // Cancel gives 0 in this dialog, unlike in "Field Specification" and "User Defined
    // Attributes", which end with 1.
    check(result == 0, "Cancel ends with 0");
    check(user_field_defns[2].value_source == USER_SOURCE_FIXED_LIST && std::strcmp(user_field_defns[2].list_name, "Kinds") == 0,
          "Cancel after changing the entry type keeps the old value source");
}

// Opens the dialog on SUB after its parent's list has grown, so that each parent value must be
// given a sub-list again. OK has to be refused until the last value has one.
void test_values_entry_dependent()
{
    write_store();
    // The parent's list grows to three values: the two-entry sub-list no longer matches and is cleared.
    profile_set_file(user_tables_path);
    profile_set_section("Kinds");
    // The list counts from 0, so the third value has the key "2", and the count must be raised
    // with it. The table was loaded before this change, so SUB's record still holds its two old
    // entries when the dialog opens.
    profile_put_int("num", 3);
    profile_put_string("2", "Lake");
    profile_flush_all();
    HWND dialog = nullptr;
    std::string type, parent, refused, after_two;
    std::vector<std::string> values, sublists, sublists_after;
    bool sub_default_off = false, sub_default_on = false;
    drive_steps({wait_for("Values Field Entry", &dialog),
           [&]() {
               type = combo_selection(dialog, IDC_VE_TYPE);
               parent = combo_selection(dialog, IDC_VE_PARENT);
               values = combo_entries(dialog, IDC_VE_PARENT_VALUE);
               sublists = combo_entries(dialog, IDC_VE_SUBLIST);
               sub_default_off = !item_enabled(dialog, IDC_VE_SUB_DEFAULT);
               // The parent value is chosen first, because a sub-list and its default belong to
               // the value that is current at the time. The steps give Road the list Roads with
               // Side, then River the list Rivers, and leave Lake without one so that OK must be
               // refused.
               choose(dialog, IDC_VE_PARENT_VALUE, "Road");
               choose(dialog, IDC_VE_SUBLIST, "Roads");
               sub_default_on = item_enabled(dialog, IDC_VE_SUB_DEFAULT);
               choose(dialog, IDC_VE_SUB_DEFAULT, "Side");
               choose(dialog, IDC_VE_PARENT_VALUE, "River");
               choose(dialog, IDC_VE_SUBLIST, "Rivers");
               after_two = combo_selection(dialog, IDC_VE_SUBLIST);
               RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
               screenshot("values_field_entry_dependant");
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               refused = item_text(dialog, IDC_TABLE_STATUS);
               choose(dialog, IDC_VE_PARENT_VALUE, "Lake");
               // Rivers already serves River; the same sub-list may be given to more than one
               // parent value. With this the last gap is closed, and the entry "undefined" is
               // expected to leave the list.
               choose(dialog, IDC_VE_SUBLIST, "Rivers");
               sublists_after = combo_entries(dialog, IDC_VE_SUBLIST);
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    INT_PTR result = open_values_entry(3);
    check(type == "Values List:  Dependant" && parent == "KIND", "a dependent list shows its parent: " + type + "/" + parent);
    check(values == std::vector<std::string>({"Road", "River", "Lake"}), "the parent's three values are listed");
    // Kinds is missing because it is the parent's own list, and "undefined" is there because no
    // parent value has a sub-list yet.
    check(sublists == std::vector<std::string>({"Roads", "Rivers", "undefined"}),
          "the sub-lists leave out the parent's own list and offer undefined: " + std::to_string(sublists.size()));
    check(sub_default_off && sub_default_on, "the sub-list default is enabled once a sub-list is chosen");
    check(after_two == "Rivers", "the chosen sub-list stays selected: " + after_two);
    check(refused == "Error: One or more Sub-lists are undefined. (Each Parent value must be associated to a Sub-list.)",
          "OK with a parent value lacking a sub-list is refused: " + refused);
    check(sublists_after.size() == 2, "undefined goes once every value has a sub-list");
    // The parent is kept as a field index, 2 for KIND. Parent values, sub-lists and defaults are
    // parallel arrays: index 0 holds Road, Roads and Side, and index 2 holds Lake and Rivers.
    const sublist_defn &s = user_field_defns[3].sublist;
    check(result == 1 && s.count == 3 && s.parent == 2, "OK stores one entry per parent value: " + std::to_string(s.count));
    // The count is tested again at the start because the entry at index 2 has meaning only when
    // there are three.
    check(s.count == 3 && std::strcmp(s.sz_sublistname[0].text, "Roads") == 0 && std::strcmp(s.defaults[0].text, "Side") == 0 &&
              std::strcmp(s.parent_values[2].text, "Lake") == 0 && std::strcmp(s.sz_sublistname[2].text, "Rivers") == 0,
          "each parent value keeps its sub-list and default");
}

// Opens the value dialog from a row of the table dialog, so two modal loops are nested. The choice
// made in the inner one has to appear in the outer dialog's row, and OK in the outer one has to
// write it to the store.
void test_values_entry_from_the_table_dialog()
{
    write_store();
    attribute_settings.UserDefinedAttributes = 1;
    HWND dialog = nullptr, values = nullptr;
    bool value_button_on = false, value_button_off = true, fixed_shown = false;
    std::string row_value;
    drive_steps({wait_for("User Defined Attributes", &dialog),
           [&]() {
               value_button_on = item_enabled(dialog, IDC_UDA_VALUE_SPEC0);
               value_button_off = item_enabled(dialog, IDC_UDA_VALUE_SPEC0 + 1);
               // Posted because this button opens a modal dialog; the steps that operate that
               // dialog could not run while a sent message was still waiting for it to end.
               PostMessageA(dialog, WM_COMMAND, IDC_UDA_VALUE_SPEC0, 0);
               return true;
           },
           wait_for("Values Field Entry", &values),
           [&]() {
               choose(values, IDC_VE_TYPE, "Values List:  Fixed");
               // The type comes first, since it decides which controls the dialog works with. No
               // default is chosen, and the row later shows Main, the first value of Roads.
               choose(values, IDC_VE_LIST, "Roads");
               PostMessageA(values, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               // The inner dialog was only asked to close. The row is read once that window is
               // gone, because before that the outer dialog may still show the old value.
               if (find_dialog("Values Field Entry") != nullptr)
                   return false;
               // The outer dialog is the window being driven again, so the shared handle is
               // pointed back to it after the inner dialog has closed.
               watched = dialog;
               fixed_shown = item_visible(dialog, IDC_ROW_FIXED0) && !item_visible(dialog, IDC_ROW_EDIT0);
               row_value = combo_selection(dialog, IDC_ROW_FIXED0);
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    open_user_tables_dialog(main_window_state.hidden);
    check(value_button_on && !value_button_off, "a selected row's value ... is enabled, an unselected one's not");
    check(fixed_shown && row_value == "Main", "the row shows the fixed list the value dialog chose: " + row_value);
    std::string store = store_text();
    // V0=2 is the same source number that KIND has in the starting store, where NAME had none.
    check(has(store, "V0=2") && has(store, "L0=Roads") && has(store, "D0=Main"),
          "OK writes the row's value source, list and default");
}

// ---------------------------------------------------------------------------------------------------------
// "Extended Entity Data (XData)"
// ---------------------------------------------------------------------------------------------------------

// Three registered applications; lines carry SURVEY's named values and PE_URL's address.
const char XDATA_DRAWING[] =
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nAPPID\n70\n3\n"
    "0\nAPPID\n2\nACAD\n70\n0\n0\nAPPID\n2\nSURVEY\n70\n0\n0\nAPPID\n2\nPE_URL\n70\n0\n0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n1001\nSURVEY\n1000\nOWNER=Smith\n1000\nAREA=12.5\n"
    "0\nLINE\n8\n0\n10\n0\n20\n5\n30\n0\n11\n10\n21\n5\n31\n0\n1001\nSURVEY\n1000\nOWNER=Jones\n1000\nAREA=3.5\n"
    "0\nLINE\n8\n0\n10\n0\n20\n9\n30\n0\n11\n10\n21\n9\n31\n0\n1001\nPE_URL\n1000\nhttp://example.com/a.htm\n"
    "1000\nPlan A\n"
    "0\nENDSEC\n0\nEOF\n";

// Writes the drawing, makes it the selected one and sets the XDATA options to named fields of
// SURVEY. The tests that cancel expect exactly these options afterwards.
void use_xdata_drawing()
{
    const char *home = std::getenv("PLANDOR_HOME");
    std::string path = std::string(home ? home : ".") + "/xdata.dxf";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fputs(XDATA_DRAWING, f);
        std::fclose(f);
    }
    copy_bounded(drawing_input_path, path.c_str(), PATH_SIZE - 1);
    // Drops the application lists and the fields found earlier, so that the dialog has to get them
    // from this drawing and not from the state of an earlier test.
    free_app_tables();
    xdata_fields_reset();
    xdata_settings.Xdata = 1;
    xdata_settings.xdataformat = XDATA_LAYOUT_NAMED;
    copy_bounded(xdata_settings.Appid, "SURVEY", XDATA_APPID_SIZE - 1);
}

// An in-place edit as the user makes it: the label editor opened on the row, the text typed, Enter.
void edit_label(HWND list, int row, const char *text)
{
    // The list answers with the handle of its label editor, or with null when the owner refuses
    // the edit. In that case nothing is typed, and the caller's check sees the old name.
    HWND edit = reinterpret_cast<HWND>(SendMessageA(list, LVM_EDITLABELA, row, 0));
    if (edit == nullptr)
        return;
    SetWindowTextA(edit, text);
    // Enter ends the edit, and the list asks its parent whether to accept the text. As the key is
    // sent, the answer has been given before this function returns, and the cell can be read right
    // away.
    SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
}

// Starts with the named layout, whose names are fixed, then changes to one whose names can be
// edited. It renames a field, tries a repeated name, sorts, and cancels; after that the layout,
// the application and the field names must be as before.
void test_xdata_rename_and_cancel()
{
    use_xdata_drawing();
    HWND dialog = nullptr;
    std::vector<std::string> apps, layouts;
    std::string app, count, none_status, example, renamed, duplicate_status, kept, first_sorted, first_reversed;
    bool hint_hidden = false, hint_shown = false, editor_refused = false;
    int rows = 0;
    drive_steps({wait_for("Extended Entity Data (XData)", &dialog),
           [&]() {
               HWND list = GetDlgItem(dialog, IDC_DATA_LIST);
               apps = combo_entries(dialog, IDC_XDATA_APPS);
               app = combo_selection(dialog, IDC_XDATA_APPS);
               layouts = combo_entries(dialog, IDC_XDATA_LAYOUTS);
               count = item_text(dialog, IDC_XDATA_FIELD_COUNT);
               example = item_text(dialog, IDC_XDATA_EXAMPLE);
               rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
               hint_hidden = !item_visible(dialog, IDC_XDATA_HINT);
               // Layout 1 names its fields from the data: no editing.
               editor_refused = SendMessageA(list, LVM_EDITLABELA, 0, 0) == 0;
               // No row has been checked yet, so this OK is refused and the dialog stays open for
               // the second step.
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           },
           [&]() {
               HWND list = GetDlgItem(dialog, IDC_DATA_LIST);
               none_status = item_text(dialog, IDC_TABLE_STATUS);
               choose(dialog, IDC_XDATA_LAYOUTS, "XDATA_TYPE4");
               hint_shown = item_visible(dialog, IDC_XDATA_HINT);
               edit_label(list, 0, "Parcel");
               renamed = list_cell(list, 0, 0);
               // Differs from the name just given to row 0 only in case, and must be refused:
               // column names are compared without regard to case.
               edit_label(list, 1, "PARCEL");
               duplicate_status = item_text(dialog, IDC_TABLE_STATUS);
               kept = list_cell(list, 1, 0);
               // Clicks the same header twice. The new name has to come first in one of the two
               // orders, which shows that the sort uses the edited names.
               click_column(dialog, 0);
               first_sorted = list_cell(list, 0, 0);
               click_column(dialog, 0);
               first_reversed = list_cell(list, 0, 0);
               RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
               screenshot("extended_entity_data");
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    std::string name_before_cancel;
    INT_PTR result = open_dialog(IDD_XDATA, XDataDlg);
    // ACAD is registered in the drawing, but no entity carries data for it, so two of the three
    // applications are offered.
    check(apps == std::vector<std::string>({"SURVEY", "PE_URL"}) && app == "SURVEY",
          "the applications of the drawing's entities are offered: " + std::to_string(apps.size()) + " " + app);
    check(layouts.size() == 4 && layouts[0] == "XDATA_TYPE1", "four layouts are offered for SURVEY");
    // Two lines each carry OWNER and AREA. A name counts once however many entities have it, and
    // the values of PE_URL on the third line do not count for SURVEY.
    check(rows == 2 && count == "XData fields:  ( 2 )", "layout 1 finds the two named fields: " + count);
    check(has(example, "1001     SURVEY"), "the example names the application: " + example);
    check(hint_hidden && editor_refused, "layout 1 neither shows the hint nor lets names be edited");
    check(none_status == "At least 1 Attrib Field name must be selected.", "OK with no field checked: " + none_status);
    check(hint_shown, "layout 4 shows the hint");
    check(renamed == "Parcel", "an in-place edit renames the row: " + renamed);
    check(has(duplicate_status, "'PARCEL'") && kept != "PARCEL", "a name that repeats a column name is refused: " +
                                                                     duplicate_status + " / " + kept);
    check(first_sorted != first_reversed && (first_sorted == "Parcel" || first_reversed == "Parcel"),
          "a header click sorts by name and a second one reverses: " + first_sorted + "," + first_reversed);
    check(result == 1, "the dialog ends with 1 on Cancel");
    check(xdata_settings.xdataformat == XDATA_LAYOUT_NAMED && std::strcmp(xdata_settings.Appid, "SURVEY") == 0,
          "Cancel brings back the layout and the application");
    // Builds the fields again from the restored options and looks at the first name, so that a
    // rename which survived Cancel would be noticed.
    int n = build_xdata_fields(xdata_settings.Appid, xdata_settings.xdataformat);
    check(n == 2 && std::string(xdata_field_name(0)) != "Parcel", "Cancel brings back the field names");
}

// Covers the application with a layout of its own, and the report on all registered applications.
// OK must store the application, its layout and the checked field together.
void test_xdata_url_application()
{
    use_xdata_drawing();
    HWND dialog = nullptr;
    std::vector<std::string> layouts;
    std::string example;
    int rows = 0;
    // "List" writes the report beside the settings file and opens it in the Editor (a program that only exits).
    std::string report = profile_file_path;
    // Takes the folder of the settings file. Either kind of slash may separate it, and a bare file
    // name stands for the current folder.
    std::string::size_type slash = report.find_last_of("/\\");
    report = (slash == std::string::npos ? std::string(".") : report.substr(0, slash)) + "/full_apps_list.txt";
    // Removes the report of an earlier run, so that the text read below can only have been written
    // by this one.
    std::remove(report.c_str());
    copy_bounded(path_settings.Editor, "C:\\windows\\system32\\hostname.exe", sizeof path_settings.Editor - 1);
    drive_steps({wait_for("Extended Entity Data (XData)", &dialog), [&]() {
               HWND list = GetDlgItem(dialog, IDC_DATA_LIST);
               SendMessageA(dialog, WM_COMMAND, IDC_XDATA_LIST_APPS, 0);
               choose(dialog, IDC_XDATA_APPS, "PE_URL");
               layouts = combo_entries(dialog, IDC_XDATA_LAYOUTS);
               example = item_text(dialog, IDC_XDATA_EXAMPLE);
               rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
               // OK is refused when no field is checked, so one row has to be marked for the
               // dialog to end. The guard keeps the message away from an empty list, which the
               // check on rows then reports.
               if (rows > 0)
                   ListView_SetCheckState(list, 0, TRUE);
               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
               return true;
           }});
    open_dialog(IDD_XDATA, XDataDlg);
    check(layouts == std::vector<std::string>({"XDATA_TYPE_URL"}), "PE_URL offers only the URL layout: " +
                                                                      std::to_string(layouts.size()));
    check(has(example, "1001     PE_URL"), "the URL example names PE_URL: " + example);
    check(rows >= 1, "the URL layout has fields: " + std::to_string(rows));
    check(xdata_settings.xdataformat == XDATA_LAYOUT_URL && std::strcmp(xdata_settings.Appid, "PE_URL") == 0,
          "OK keeps PE_URL in layout 5");
    std::string listed;
    if (FILE *f = std::fopen(report.c_str(), "rb")) {
        char line[200] = "";
        if (std::fgets(line, sizeof line, f))
            listed = line;
        std::fclose(f);
    }
    // The report counts all three registered applications, ACAD included, while the dialog's own
    // list offers only those in use.
    check(has(listed, "Total Number of Registered Applications =   3"), "List writes the report: " + listed);
    check(xdata_field_selected(0) == 1 && xdata_settings.num == selected_xdata_field_count(),
          "OK takes the checked row: " + std::to_string(xdata_field_selected(0)) + " of " +
              std::to_string(xdata_settings.num) + "/" + std::to_string(selected_xdata_field_count()));
    // Leaves no drawing selected and no lists behind, so that what follows does not find this
    // drawing's XDATA by accident.
    free_app_tables();
    drawing_input_path[0] = '\0';
    xdata_fields_reset();
}

// A conversion frees the application lists with the rest of its state while the drawing stays selected: the
// Attributes dialog opened next still offers the drawing's XDATA.
void test_attributes_after_a_conversion()
{
    use_xdata_drawing();  // the lists freed, as after a conversion
    output_kind = KIND_LINES;
    output_class = static_cast<int16_t>(CLASS_POLYLINE);
    // Switched off after the drawing setup turned it on. The button must be enabled because the
    // drawing has XDATA, even though none is in use, and the count beside it is 0.
    xdata_settings.Xdata = 0;
    HWND dialog = nullptr;
    bool enabled = false;
    std::string count;
    drive_steps({wait_for("Attributes", &dialog), [&]() {
               enabled = item_enabled(dialog, IDC_ATTR_FROM_XDATA);
               count = item_text(dialog, IDC_ATTR_FROM_XDATA_COUNT);
               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
               return true;
           }});
    open_dialog(IDD_ATTRIBUTES, AttributesDlg);
    // The lists were freed before the dialog opened, so an enabled button means that it looked at
    // the selected drawing again instead of relying on what was left in memory.
    check(enabled && count == "( 0 )", "after a conversion the XDATA button is on again: " + count);
    free_app_tables();
    drawing_input_path[0] = '\0';
    xdata_fields_reset();
}
} // namespace

// Runs the tests one after another in one process, where they share the settings, the store and
// the tables as global state. A new test should set up what it needs itself, as these do, because
// earlier ones leave their values behind.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (!start_test_frontend(instance))
        return 1;
    // A timer without a window gets its number from the system, so the returned value has to be
    // kept for KillTimer. Its calls come through whichever message loop is running in this thread,
    // a modal dialog's included, which is why one timer serves all the tests. It must be running
    // before the first dialog opens, or nothing would ever close it.
    UINT_PTR timer = SetTimer(nullptr, 0, 100, tick);

    test_save_table_as();
    test_field_spec();
    test_prompt();
    test_user_tables_cancel_after_switch();
    test_user_tables_bad_default();
    test_user_tables_delete();
    test_attrib_data_polygon();
    test_attrib_data_points_cancel();
    test_attrib_data_polyline_and_multipatch();
    test_attribs_from_text();
    test_values_entry_single_edit();
    test_values_entry_cancel_keeps_the_source();
    test_values_entry_dependent();
    test_values_entry_from_the_table_dialog();
    test_xdata_rename_and_cancel();
    test_xdata_url_application();
    test_attributes_after_a_conversion();

    KillTimer(nullptr, timer);
    return finish_test_frontend();
}
