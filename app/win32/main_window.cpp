// Win32 front end: the main window. It is the system's open-file dialog with the template IDD_COMDLG33 and
// main_window_hook: the file list is the drawing browser, and the dialog never closes on OK. Selecting a
// drawing loads its summary and last translation and proposes an output name; Save and "..." (the save
// dialog) run the conversion inside run timer 177. The rules (names, shape types, enable rules) are
// app/browser_rules.cpp; paths cross to the core through to_host_path.
#include "app/win32/frontend.h"
#include "app/win32/dlg_tables.h"
#include "app/win32/dlg_attributes.h"

#include <commdlg.h>
#include <dlgs.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/help.h"
#include "app/window_layout.h"
#include "app/browser_rules.h"
#include "app/startup.h"
#include "app/strings.h"
#include "core/drawing_settings.h"
#include "core/launch.h"
#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/user_tables.h"
#include "core/utils.h"
#include "engine/attrib_layout.h"
#include "engine/drawing.h"
#include "engine/run.h"
#include "engine/summary.h"
#include "resources/resource.h"

namespace {

// SetTimer repeats until it is killed, so on_timer kills each of these before acting and they
// behave as one-shot delays of 100 ms. They let a command handler return to the message loop
// before the work starts.
constexpr UINT_PTR RUN_TIMER = 177;
constexpr UINT_PTR REFRESH_TIMER = 277;
constexpr UINT_PTR CANCEL_TIMER = 377;
constexpr DWORD MAIN_WINDOW_FLAGS = 0x291964; // hide read-only, hook, template, no validation, paths must
                                              // exist, no test file, explorer, long names
constexpr DWORD SAVE_DIALOG_FLAGS = 0x280026; // overwrite prompt, hide read-only, hook, explorer, long names
// Code that hides or fills the file name addresses both this edit and the combo box below, because
// which of the two exists depends on the dialog's style.
constexpr int FRAME_FILE_NAME_EDIT = edt1;    // the open-file dialog's file-name edit (1152)
constexpr int FRAME_FILE_NAME_COMBO = cmb13;  // the same as a combo box in newer dialogs (1148)
constexpr int FRAME_FILE_NAME_LABEL = stc3;   // its label (1090)

int banner_not_logged = 0;                    // show_banner(1): banner lines stay out of the log

// A filter list from a string with '|' separators: the separators become NULs, ending with two.
std::string filter_from_string(int id)
{
    // The result holds embedded NULs, so callers pass its c_str() and must keep the string alive
    // while the dialog uses it. "DXF|*.dxf" becomes "DXF", NUL, "*.dxf", NUL.
    std::string text = resource_string(id);
    for (char &c : text)
        if (c == '|')
            c = '\0';
    // This NUL ends the last entry, and the terminator that c_str() supplies is the second one
    // that closes the list.
    text.push_back('\0');
    return text;
}

// Returns the text after the last separator: "C:\data\a.dxf" and "C:a.dxf" both give "a.dxf", a
// path ending in a separator gives an empty string, and a plain name comes back whole. The path
// must not be null.
std::string file_name_of(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    return name;
}

// The open-file dialog's current folder becomes InDir.
void store_input_folder(HWND frame)
{
    char folder[MAX_PATH] = "";
    // The message returns a negative value on failure; InDir then keeps its previous folder.
    if (SendMessageA(frame, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder)) <= 0)
        return;
    std::string host = to_host_path(folder);
    if (host.empty())
        return;
    // InDir is stored with a closing separator. A root such as "C:\" already has one, while
    // "C:\data" gets one added.
    if (host.back() != '/' && host.back() != '\\')
        host.push_back(PLATFORM_SEPARATOR);
    copy_bounded(path_settings.InDir, host.c_str(), PATH_SIZE - 1);
}

void repaint_messages(HWND dialog)
{
    invalidate_item(dialog, IDC_MESSAGES);
}

void set_caption(HWND dialog, int id, int prefix_id, const std::string &name)
{
    std::string caption = resource_string(prefix_id) + name;
    SetDlgItemTextA(dialog, id, caption.c_str());
}

// ---------------------------------------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------------------------------------

const int class_radios[] = {IDC_POINT, IDC_POLYLINE, IDC_POLYGON, IDC_MULTIPATCH, IDC_LABELS};
// Entry i is the output kind of class_radios[i]. The two arrays must keep the same order and
// length, and the loops over them count to 5.
const int class_kinds[] = {KIND_POINTS, KIND_LINES, KIND_POLYGONS, KIND_MULTIPATCH, KIND_TEXT_LABELS};

// Brings the class radios and the 3D and multipatch controls into line with output_kind and the
// output format. It may change output_kind first, so callers set the kind and format before
// calling it.
void update_shape_type_buttons(HWND dialog)
{
    int format = output_settings.SaveFileType;
    // Multipatch cannot be combined with XYZ output, so the kind falls back to points before any
    // radio is drawn. derive_output_values runs after both values have changed.
    if (output_kind == KIND_MULTIPATCH && format == SAVE_XYZ) {
        output_kind = KIND_POINTS;
        output_settings.ShapeType = 1;
        derive_output_values();
    }
    // CheckDlgButton does not clear the other buttons of a group, so each radio is set or cleared
    // explicitly.
    for (int i = 0; i < 5; ++i)
        CheckDlgButton(dialog, class_radios[i], class_kinds[i] == output_kind ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, IDC_3D), three_d_enabled(output_kind, format));
    EnableWindow(GetDlgItem(dialog, IDC_MULTIPATCH), multipatch_enabled(format));
    EnableWindow(GetDlgItem(dialog, IDC_GLYPH_MULTIPATCH), multipatch_enabled(format));
}

// The state without a usable output name. propose_output_name turns Save and Save As back on, but
// not View, which run_translation enables after a run that returns 0.
void reset_save_button(HWND dialog)
{
    SetDlgItemTextA(dialog, IDC_SAVE, resource_string(STR_SAVE_NONAME).c_str());
    dlg_disable_item(dialog, IDC_SAVE);
    dlg_disable_item(dialog, IDC_SAVE_AS);
    dlg_disable_item(dialog, IDC_VIEW);
}

// Used while no valid drawing is selected. Settings is not in the list and stays usable, which is
// why on_settings tests controls_enabled before it touches the other controls.
void disable_main_controls(HWND dialog)
{
    static const int ids[] = {IDC_SAVE, IDC_SAVE_AS, IDC_VIEW, IDC_STATUS, IDC_POINT, IDC_POLYLINE, IDC_POLYGON,
                              IDC_MULTIPATCH, IDC_LABELS, IDC_3D, IDC_ENTITIES, IDC_ATTRIBUTES, IDC_FILTERS};
    for (int id : ids)
        dlg_disable_item(dialog, id);
    set_status_glyphs(dialog);
    // The multipatch glyph follows the output format even while the radio beside it is disabled.
    EnableWindow(GetDlgItem(dialog, IDC_GLYPH_MULTIPATCH), multipatch_enabled(output_settings.SaveFileType));
    main_window_state.controls_enabled = 0;
}

void update_view_caption(HWND dialog, const std::string &name)
{
    // A run that wrote one file per layer has no single name to show, so the button gets a fixed
    // caption instead.
    if (per_layer_outputs.valid && per_layer_outputs.count_copy > 0)
        SetDlgItemTextA(dialog, IDC_VIEW, resource_string(STR_VIEW_PER_LAYER).c_str());
    else
        set_caption(dialog, IDC_VIEW, STR_VIEW_PREFIX, name);
}

// Derives the output name from the selected drawing and the current output settings, so it is
// called again after a change of kind, 3D flag or settings. It replaces a name picked in the save
// dialog. On an early return the old name and the button states stay as they were.
void propose_output_name(HWND dialog)
{
    if (main_window_state.input_path[0] == '\0')
        return;
    std::string host_input = to_host_path(main_window_state.input_path);
    // Left uninitialised: it is read only after make_output_name has reported success.
    char host_output[PATH_SIZE];
    if (!make_output_name(host_input.c_str(), host_output))
        return;
    // The name is built in the core's path form, but main_window_state keeps Windows paths, since
    // the file checks, captions and dialogs here need those.
    std::string output = to_windows_path(host_output);
    copy_bounded(main_window_state.output_path, output.c_str(), PATH_SIZE - 1);
    dlg_enable_item(dialog, IDC_SAVE);
    dlg_enable_item(dialog, IDC_SAVE_AS);
    std::string name = file_name_of(main_window_state.output_path);
    set_caption(dialog, IDC_SAVE, STR_SAVE_PREFIX, name);
    update_view_caption(dialog, name);
}

void enable_main_controls(HWND dialog)
{
    // Runs once per session, at the first drawing that loads. The shape type is read again first
    // because both the radios and the proposed name are refreshed from it.
    if (!main_window_state.first_enable_done) {
        main_window_state.first_enable_done = 1;
        reread_last_shape_type();
        update_shape_type_buttons(dialog);
        propose_output_name(dialog);
    }
    // Save, Save As and View are left out on purpose: the first two depend on an output name and
    // View on a finished run.
    static const int ids[] = {IDC_STATUS, IDC_POINT, IDC_POLYLINE, IDC_POLYGON, IDC_LABELS,
                              IDC_ENTITIES, IDC_ATTRIBUTES, IDC_FILTERS};
    for (int id : ids)
        dlg_enable_item(dialog, id);
    int format = output_settings.SaveFileType;
    // These three are set by rule rather than simply enabled, because the output format, and for
    // 3D also the kind, may rule them out.
    EnableWindow(GetDlgItem(dialog, IDC_MULTIPATCH), multipatch_enabled(format));
    EnableWindow(GetDlgItem(dialog, IDC_GLYPH_MULTIPATCH), multipatch_enabled(format));
    EnableWindow(GetDlgItem(dialog, IDC_3D), three_d_enabled(output_kind, format));
    set_status_glyphs(dialog);
    main_window_state.controls_enabled = 1;
}

// ---------------------------------------------------------------------------------------------------------
// Drawing summary and selection
// ---------------------------------------------------------------------------------------------------------

void clear_summary(HWND dialog)
{
    static const int ids[] = {IDC_LENGTH, IDC_MIN_X, IDC_MIN_Y, IDC_MAX_X, IDC_MAX_Y, IDC_MIN_Z, IDC_MAX_Z};
    for (int id : ids)
        dlg_clear_item(dialog, id);
}

// Shows the file size in every case, but the extents only below the size limit. With a limit of
// 1000000, a drawing of 999999 bytes shows all six extents and one of 1000000 bytes shows the size
// alone.
void show_drawing_summary(HWND dialog)
{
    // Cleared first so that the extents of the previous drawing do not remain when the early
    // return is taken.
    clear_summary(dialog);
    char text[64];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(loaded_drawing_size));
    SetDlgItemTextA(dialog, IDC_LENGTH, text);
    if (loaded_drawing_size >= window_settings.MaxFileSizeToGetExtents)
        return;
    const struct {
        int id;
        double value;
    } fields[] = {{IDC_MIN_X, drawing_extmin.x}, {IDC_MIN_Y, drawing_extmin.y}, {IDC_MAX_X, drawing_extmax.x},
                  {IDC_MAX_Y, drawing_extmax.y}, {IDC_MIN_Z, drawing_extmin.z}, {IDC_MAX_Z, drawing_extmax.z}};
    for (const auto &f : fields) {
        // Six significant digits in a field at least ten wide: 12.5 is padded with six spaces, and
        // 1234567 is shown as 1.23457E+06.
        std::snprintf(text, sizeof text, "%10.6lG", f.value);
        SetDlgItemTextA(dialog, f.id, text);
    }
}

// Loads the drawing in main_window_state.input_path and refreshes everything derived from it. A
// negative result means no usable drawing, and the caller enables the controls only for zero or
// more.
int on_input_selected(HWND dialog)
{
    if (main_window_state.input_type == 0) {
        reset_save_button(dialog);
        return -1;
    }
    SetDlgItemTextA(dialog, IDC_INPUT_NAME, file_name_of(main_window_state.input_path).c_str());
    // The core takes its own path form, so the converted path goes into its globals before the
    // load.
    std::string host = to_host_path(main_window_state.input_path);
    copy_bounded(drawing_input_path, host.c_str(), PATH_SIZE - 1);
    copy_bounded(settings_selected_drawing, host.c_str(), PATH_SIZE - 1);
    int result = load_drawing_for_display(dialog);
    show_drawing_summary(dialog);
    if (result >= 0) {
        // The order matters: the drawing's last translation is applied first, then the radios are
        // refreshed, and the output name is proposed last so that it reflects the restored
        // settings.
        apply_last_translation(host.c_str());
        load_translation_settings(dialog);
        update_shape_type_buttons(dialog);
        propose_output_name(dialog);
        return result;
    }
    // A type of 0 marks the selection as unusable, the same value that the check at the top of
    // this function rejects.
    main_window_state.input_type = 0;
    reset_save_button(dialog);
    clear_summary(dialog);
    return result;
}

// Handles a click in the file list. A usable drawing is loaded and the controls enabled, while a
// folder, a missing file or an empty selection takes the last branch, which forgets the input and
// disables the controls.
void on_selection_change(HWND dialog, HWND frame)
{
    // View refers to the output of the previous selection, so it goes off before the new one is
    // examined.
    dlg_disable_item(dialog, IDC_VIEW);
    char path[MAX_PATH] = "";
    if (SendMessageA(frame, CDM_GETFILEPATH, MAX_PATH, reinterpret_cast<LPARAM>(path)) <= 0)
        path[0] = '\0';
    // A repeated selection counts as a deselection: the file name is cleared in whichever control
    // the dialog has, and the empty path then leads to the branch that disables the controls.
    if (selection_repeats(main_window_state.last_selected, path)) {
        SendMessageA(frame, CDM_SETCONTROLTEXT, FRAME_FILE_NAME_EDIT, reinterpret_cast<LPARAM>(""));
        SendMessageA(frame, CDM_SETCONTROLTEXT, FRAME_FILE_NAME_COMBO, reinterpret_cast<LPARAM>(""));
        path[0] = '\0';
    }
    DWORD attributes = path[0] != '\0' ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        main_window_state.input_type = input_type_from_extension(path);
        // The dialog runs without validation, so a name with another extension can arrive here and
        // has to be refused.
        if (main_window_state.input_type != INPUT_DXF && main_window_state.input_type != INPUT_DWG) {
            main_window_state.input_type = 0;
            show_error(load_string(STR_BAD_EXTENSION_SHORT), 1);
            disable_main_controls(dialog);
        } else {
            copy_bounded(main_window_state.input_path, path, PATH_SIZE - 1);
            // This first proposal uses the current settings; on_input_selected proposes again once
            // the drawing's last translation has been applied.
            propose_output_name(dialog);
            if (on_input_selected(dialog) >= 0)
                enable_main_controls(dialog);
        }
    } else {
        main_window_state.input_type = 0;
        main_window_state.input_path[0] = '\0';
        reset_save_button(dialog);
        disable_main_controls(dialog);
    }
    repaint_messages(dialog);
}

// ---------------------------------------------------------------------------------------------------------
// Translation
// ---------------------------------------------------------------------------------------------------------

int output_exists(const char *windows_path)
{
    DWORD attributes = GetFileAttributesA(windows_path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Returns 1 only for Yes. The resource text is a printf format that takes the path as its single
// argument.
int ask_replace(HWND dialog, int text_id, int caption_id, const char *path, int leading_newline)
{
    char text[2 * PATH_SIZE];
    std::snprintf(text, sizeof text, resource_string(text_id).c_str(), path);
    std::string shown = leading_newline ? std::string("\n") + text : std::string(text);
    // The second button, No, is the default, so pressing Enter at once does not overwrite the
    // file.
    return MessageBoxA(dialog, shown.c_str(), resource_string(caption_id).c_str(),
                       MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

// Runs one conversion from the paths in main_window_state. It is reached through the run timer,
// after on_save or on_save_as has made its checks and asked its questions.
void run_translation(HWND dialog)
{
    // The user table's values are copied for every run: the writers read the run copy.
    load_user_table();
    copy_user_tables_to_batch();
    // A cancelled prompt ends the user table run that was begun above and returns before the busy
    // flag is set, so nothing else has to be undone.
    if (user_table_wants_prompt() && !prompt_user_attribs(dialog)) {
        end_user_table_run();
        message_append(load_string_nl(STR_USER_CANCELLATION));
        return;
    }
    message_append(load_string_nl(STR_PROCESSING));
    // While this is set, on_command swallows every command, so a click handled during the
    // conversion cannot start a second one or change the settings in use.
    main_window_state.busy = 1;
    set_busy_cursor(1);
    std::string host_input = to_host_path(main_window_state.input_path);
    std::string host_output = to_host_path(main_window_state.output_path);
    copy_bounded(selected_drawing_path, host_input.c_str(), PATH_SIZE - 1);
    copy_bounded(drawing_input_path, host_input.c_str(), PATH_SIZE - 1);
    copy_bounded(output_file_path, host_output.c_str(), PATH_SIZE - 1);
    int result = run_conversion(dialog);
    // Set whatever the result was, unlike View, which is enabled only for result 0.
    settings_translation_ran = 1;
    EnableWindow(GetDlgItem(dialog, IDC_VIEW), result == 0);
    main_window_state.busy = 0;
    set_busy_cursor(0);
    pump_messages_check_abort(dialog);
    repaint_messages(dialog);
    nudge_focus_keys();
}

// Makes the checks that can stop a run, then leaves the run to the timer. The overwrite question
// is asked only when the file already exists.
void on_save(HWND dialog)
{
    if (check_entity_selection() != 0)
        return;
    if (output_exists(main_window_state.output_path) &&
        !ask_replace(dialog, STR_REPLACE_OUTPUT, STR_SAVE, main_window_state.output_path, 0))
        return;
    SetTimer(dialog, RUN_TIMER, 100, nullptr);
}

void on_save_as(HWND dialog)
{
    if (check_entity_selection() != 0)
        return;
    // Any nonzero result means that no output was chosen. The cancel timer then does the message
    // pumping and repainting that would otherwise follow a run.
    if (choose_output_file(dialog) != 0) {
        SetTimer(dialog, CANCEL_TIMER, 100, nullptr);
        message_append(load_string_nl(STR_CANCEL_OR_OPEN_FAILED));
        return;
    }
    // Here the captions show the full path chosen, whereas propose_output_name shows just the file
    // name. The overwrite question was already settled in choose_output_file.
    set_caption(dialog, IDC_SAVE, STR_SAVE_PREFIX, main_window_state.output_path);
    update_view_caption(dialog, main_window_state.output_path);
    SetTimer(dialog, RUN_TIMER, 100, nullptr);
}

// Opens the output of the last run, or each written file when there was one per layer.
void on_view(HWND dialog)
{
    if (per_layer_outputs.valid && per_layer_outputs.count_copy > 0) {
        int n = 0;
        // The loop stays within both counts, and a null written array means that every path counts
        // as written. Since n rises only for opened files, flags 0, 1, 1 open the second and third
        // paths as numbers 0 and 1.
        for (int i = 0; i < per_layer_outputs.count && i < per_layer_outputs.count_copy; ++i)
            if (per_layer_outputs.written == nullptr || per_layer_outputs.written[i])
                view_output_file(dialog, n++, to_windows_path(per_layer_outputs.paths[i]).c_str());
        return;
    }
    view_output_file(dialog, 0, main_window_state.output_path);
}

// The Entities, Attributes, Filters and Settings dialogs by the output kind.
void on_entities(HWND dialog)
{
    struct entry {
        int kind, context, templ;
        DLGPROC procedure;
    };
    // One row for each output kind; the first row that matches output_kind is opened and the
    // search ends.
    static const entry table[] = {{KIND_POINTS, HELP_CONTEXT_ENTITIES_POINTS, IDD_ENTITIES_POINTS, EntPointsDlg},
                                  {KIND_LINES, HELP_CONTEXT_ENTITIES_LINES, IDD_ENTITIES_LINES, EntLinesDlg},
                                  {KIND_POLYGONS, HELP_CONTEXT_ENTITIES_POLYGONS, IDD_ENTITIES_POLYGONS, EntPolygonsDlg},
                                  {KIND_MULTIPATCH, HELP_CONTEXT_ENTITIES_MULTIPATCH, IDD_ENTITIES_MULTIPATCH,
                                   EntMultipatchDlg},
                                  {KIND_TEXT_LABELS, HELP_CONTEXT_ENTITIES_TEXT, IDD_ENTITIES_TEXT, EntTextDlg}};
    for (const entry &e : table) {
        if (e.kind != output_kind)
            continue;
        open_sub_dialog(dialog, e.templ, e.procedure, e.context);
        // The text dialog can affect the shape type, so the type and the name that depends on it
        // are derived again once it closes.
        if (output_kind == KIND_TEXT_LABELS) {
            derive_shape_type();
            propose_output_name(dialog);
        }
        return;
    }
}

void on_attributes(HWND dialog)
{
    // Text labels have their own template. The other kinds share one dialog and differ only in the
    // help context, with points as the fallback.
    if (output_kind == KIND_TEXT_LABELS) {
        open_sub_dialog(dialog, IDD_ATTRIBUTES_TEXT, AttributesTextDlg, HELP_CONTEXT_ATTRIBUTES_TEXT);
        return;
    }
    int context = output_kind == KIND_LINES      ? HELP_CONTEXT_ATTRIBUTES_LINES
                  : output_kind == KIND_POLYGONS ? HELP_CONTEXT_ATTRIBUTES_POLYGONS
                  : output_kind == KIND_MULTIPATCH ? HELP_CONTEXT_ATTRIBUTES_MULTIPATCH
                                                   : HELP_CONTEXT_ATTRIBUTES_POINTS;
    open_sub_dialog(dialog, IDD_ATTRIBUTES, AttributesDlg, context);
}

void on_settings(HWND dialog)
{
    int format_before = output_settings.SaveFileType;
    open_sub_dialog(dialog, IDD_SETTINGS, SettingsDlg, HELP_CONTEXT_SETTINGS);
    // The dialog may have changed the format, so the class is fitted to it before the buttons are
    // drawn.
    fit_output_class_to_format();
    // Without this test, update_shape_type_buttons could enable the 3D and multipatch controls
    // while no drawing is selected.
    if (main_window_state.controls_enabled) {
        update_shape_type_buttons(dialog);
        if (output_settings.SaveFileType != format_before)
            set_status_glyphs(dialog);
    }
    // The refresh proposes the output name again and rebuilds the number formats from
    // DecimalPlaces.
    SetTimer(dialog, REFRESH_TIMER, 100, nullptr);
}

void on_class_radio(HWND dialog, int id)
{
    for (int i = 0; i < 5; ++i) {
        if (class_radios[i] != id)
            continue;
        // The kind comes first, since the shape type, the enabled buttons and the output name are
        // all derived from it in that order.
        output_kind = class_kinds[i];
        derive_shape_type();
        update_shape_type_buttons(dialog);
        propose_output_name(dialog);
        nudge_focus_keys();
        return;
    }
}

// TRUE marks a command as handled, while FALSE at the end leaves other ids to the system dialog.
BOOL on_command(HWND dialog, int id)
{
    // Controls can send commands while on_init_dialog is still setting them up, so commands are
    // dropped until it has finished, and again during a run.
    if (!main_window_state.initialised || main_window_state.busy)
        return TRUE;
    switch (id) {
    case IDC_SAVE: on_save(dialog); return TRUE;
    case IDC_SAVE_AS: on_save_as(dialog); return TRUE;
    case IDC_ENTITIES: on_entities(dialog); return TRUE;
    case IDC_ATTRIBUTES: on_attributes(dialog); return TRUE;
    case IDC_FILTERS: open_sub_dialog(dialog, IDD_FILTERS, FiltersDlg, HELP_CONTEXT_FILTERS); return TRUE;
    case IDC_SETTINGS: on_settings(dialog); return TRUE;
    case IDC_VIEW: on_view(dialog); return TRUE;
    case IDC_POINT: case IDC_POLYLINE: case IDC_POLYGON: case IDC_MULTIPATCH: case IDC_LABELS:
        on_class_radio(dialog, id);
        return TRUE;
    case IDC_3D:
        help_context_id = HELP_CONTEXT_3D;
        // The flag is flipped rather than read from the check box, so the two must start out
        // equal; on_init_dialog sets the box from this same flag.
        output_settings.flg3D = output_settings.flg3D ? 0 : 1;
        derive_shape_type();
        propose_output_name(dialog);
        nudge_focus_keys();
        return TRUE;
    case IDB_MINIMIZE: ShowWindow(main_window_state.frame, SW_MINIMIZE); return TRUE;
    case IDB_HELP: show_help(); return TRUE;
    case IDB_ABOUT:
        // The block is lifted only while the About box is open. DialogBoxParamA returns after the
        // box has closed, so the next call restores it.
        set_escape_block(0);
        DialogBoxParamA(main_window_state.instance, MAKEINTRESOURCEA(IDD_ABOUT), dialog, about_dlg_proc, 0);
        set_escape_block(1);
        return TRUE;
    }
    return FALSE;
}

void on_timer(HWND dialog, UINT_PTR timer)
{
    // Killed before the work starts: a conversion lasts longer than 100 ms and may pump messages,
    // and a timer still running could then start it again.
    KillTimer(dialog, timer);
    switch (timer) {
    case RUN_TIMER:
        run_translation(dialog);
        break;
    case REFRESH_TIMER:
        propose_output_name(dialog);
        build_number_formats(output_settings.DecimalPlaces);
        break;
    case CANCEL_TIMER:
        pump_messages_check_abort(dialog);
        repaint_messages(dialog);
        nudge_focus_keys();
        break;
    }
}

void on_init_dialog(HWND dialog)
{
    // For an Explorer-style dialog the hook receives a child window that holds the template's
    // controls. The visible dialog is its parent, and the CDM_ messages must go there.
    HWND frame = GetParent(dialog);
    main_window_state.dialog = dialog;
    main_window_state.frame = frame;
    // Set before the banner and the first prompt are appended further down.
    set_message_window(dialog);
    SetClassLongPtrA(frame, GCLP_HICON, reinterpret_cast<LONG_PTR>(LoadIconA(main_window_state.instance, "PLNDR")));
    restore_window_position(frame, 0);
    LONG_PTR ex = GetWindowLongPtrA(frame, GWL_EXSTYLE);
    // Removes the question-mark button and forces a taskbar button, which a window owned by
    // another one does not get by itself.
    SetWindowLongPtrA(frame, GWL_EXSTYLE, (ex & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP)) | WS_EX_APPWINDOW);
    ex = GetWindowLongPtrA(dialog, GWL_EXSTYLE);
    SetWindowLongPtrA(dialog, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP));
    // The dialog's own OK button and file-name controls are hidden because the program's Save
    // buttons and input name take their place.
    SendMessageA(frame, CDM_HIDECONTROL, IDOK, 0);
    SendMessageA(frame, CDM_HIDECONTROL, FRAME_FILE_NAME_EDIT, 0);
    SendMessageA(frame, CDM_HIDECONTROL, FRAME_FILE_NAME_COMBO, 0);
    SendMessageA(frame, CDM_HIDECONTROL, FRAME_FILE_NAME_LABEL, 0);
    SetWindowTextA(frame, resource_string(STR_PROGRAM_NAME).c_str());
    set_status_glyph_font(dialog);
    // No drawing is selected yet, so the controls start out disabled.
    disable_main_controls(dialog);
    derive_shape_type();
    update_shape_type_buttons(dialog);
    CheckDlgButton(dialog, IDC_3D, output_settings.flg3D ? BST_CHECKED : BST_UNCHECKED);
    dlg_hide_item(dialog, IDC_AUTO);
    show_banner(0);
    create_bitmap_buttons(dialog);
    dlg_hide_item(dialog, IDC_VIEWER2);
    dlg_hide_item(dialog, IDC_VIEW_DRAWING);
    dlg_hide_item(dialog, IDC_VIEW_DBF);
    message_append(load_string_nl(STR_SELECT_FILE));
    // Set last, because on_command ignores everything until then.
    main_window_state.initialised = 1;
}

// Handles the system dialog's notifications. The return value matters only for CDN_FILEOK, where
// it takes part in keeping the dialog open.
LRESULT on_notify(HWND dialog, const OFNOTIFYA *notify)
{
    HWND frame = main_window_state.frame;
    UINT code = notify->hdr.code;
    // The position is saved at nearly every notification, so it is current however the dialog
    // ends.
    if (code != static_cast<UINT>(CDN_FOLDERCHANGE))
        save_window_position(frame, 0);
    switch (code) {
    case CDN_TYPECHANGE:
        // The filter index counts from 1 and is handed back to the dialog in main_window_run. A
        // new type changes the file list, so the selection's controls are reset too.
        window_settings.LastInputFileType = static_cast<int>(notify->lpOFN->nFilterIndex);
        reset_save_button(dialog);
        disable_main_controls(dialog);
        store_input_folder(frame);
        repaint_messages(dialog);
        return 0;
    case CDN_FILEOK:
        // The main window never closes on OK (Enter, a double click): the dialog is told to stay.
        store_input_folder(frame);
        // Both steps are needed: the value set here is the answer that the dialog reads, and the
        // nonzero return tells it that the hook has answered.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
        return 1;
    case CDN_HELP:
        store_input_folder(frame);
        show_help();
        return 0;
    case CDN_FOLDERCHANGE:
        store_input_folder(frame);
        nudge_focus_keys();
        repaint_messages(dialog);
        return 0;
    case CDN_SELCHANGE:
        on_selection_change(dialog, frame);
        return 0;
    // Sent after the system has finished arranging its own controls. A layout made earlier, in
    // WM_INITDIALOG, would be disturbed by that arrangement.
    case CDN_INITDONE: {
        layout_main_window(dialog, frame);
        fit_message_box(window_settings.ResizeMainWindow, dialog, IDC_MESSAGES);
        create_shape_type_icons(dialog);
        layout_shape_type_icons(dialog);
        invalidate_item(dialog, IDC_ICON_POLYGON);
        invalidate_item(dialog, IDC_ICON_TEXT);
        return 0;
    }
    default:
        trace_printf("UNKNOWN?? notify->hdr.code == %d :\n", static_cast<int>(code));
        return 0;
    }
}

// The engine's calls back into the main window after a run.
void run_hook_tick(void *window, int label_id)
{
    // A tick is passed on for any window that is not null, while the two hooks below also require
    // it to be the open main window.
    if (window != nullptr)
        set_status_tick(static_cast<HWND>(window), label_id);
}

void run_hook_propose(void *window)
{
    // main_window_run clears the stored dialog when it ends, so a call that carries any other
    // window is ignored.
    if (window != nullptr && window == main_window_state.dialog)
        propose_output_name(static_cast<HWND>(window));
}

void run_hook_view(void *window)
{
    // Here the file name alone is shown, even if on_save_as had put the full path in the caption.
    if (window != nullptr && window == main_window_state.dialog)
        update_view_caption(static_cast<HWND>(window), file_name_of(main_window_state.output_path));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Public
// ---------------------------------------------------------------------------------------------------------

UINT_PTR CALLBACK main_window_hook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        on_init_dialog(dialog);
        return TRUE;
    case WM_NOTIFY:
        return on_notify(dialog, reinterpret_cast<const OFNOTIFYA *>(lparam));
    case WM_COMMAND:
        return on_command(dialog, LOWORD(wparam));
    case WM_TIMER:
        on_timer(dialog, wparam);
        return TRUE;
    case WM_DRAWITEM:
        // The range test needs the icon ids from IDC_ICON_POINT to IDC_ICON_TEXT to be consecutive
        // in resource.h.
        if (wparam >= IDC_ICON_POINT && wparam <= IDC_ICON_TEXT) {
            draw_shape_type_icon(reinterpret_cast<const DRAWITEMSTRUCT *>(lparam));
            return TRUE;
        }
        if (is_status_label(static_cast<int>(wparam))) {
            draw_status_label(reinterpret_cast<const DRAWITEMSTRUCT *>(lparam));
            return TRUE;
        }
        return FALSE;
    case WM_SHOWWINDOW:
        // True when the window reappears because its owner was restored, not when it is shown by a
        // direct call.
        if (wparam && lparam == SW_PARENTOPENING)
            nudge_focus_keys();
        return FALSE;
    // Marks the help key as handled, so no default help follows; the Help button arrives as
    // CDN_HELP or IDB_HELP.
    case WM_HELP:
        return TRUE;
    }
    return FALSE;
}

// Runs the whole session: GetOpenFileNameA is modal and returns only when the main window closes.
// The hooks are therefore set before the call and the window handles cleared after it.
void main_window_run()
{
    run_hooks.set_status_tick = run_hook_tick;
    run_hooks.propose_output_name = run_hook_propose;
    run_hooks.update_view_button = run_hook_view;
    // ofn keeps bare pointers into filter, in_dir and file, so all three must live until the
    // dialog returns.
    std::string filter = filter_from_string(STR_DRAWING_FILTER);
    std::string in_dir = to_windows_path(path_settings.InDir);
    char file[PATH_SIZE] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = main_window_state.hidden;
    ofn.hInstance = main_window_state.instance;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(window_settings.LastInputFileType);
    ofn.lpstrFile = file;
    ofn.nMaxFile = PATH_SIZE;
    ofn.lpstrInitialDir = in_dir.empty() ? nullptr : in_dir.c_str();
    ofn.Flags = MAIN_WINDOW_FLAGS;
    // The classic dialog without the places bar: the layout table places the program's controls beside the
    // file list of that dialog.
    ofn.FlagsEx = OFN_EX_NOPLACESBAR;
    ofn.lpTemplateName = "IDD_COMDLG33";
    ofn.lpfnHook = main_window_hook;
    // The result is not needed, because each selection was already handled through the
    // notifications. The filter index, however, is written back into ofn and kept for the next
    // session.
    GetOpenFileNameA(&ofn);
    window_settings.LastInputFileType = static_cast<int>(ofn.nFilterIndex);
    set_message_window(nullptr);
    main_window_state.dialog = main_window_state.frame = nullptr;
}

// Keeps the typed name in step with the file type: when the type changes, the name's extension is
// replaced. Other messages, an unknown type and an empty name leave everything as it is.
UINT_PTR CALLBACK save_dialog_hook(HWND dialog, UINT message, WPARAM, LPARAM lparam)
{
    if (message != WM_NOTIFY)
        return 0;
    const OFNOTIFYA *notify = reinterpret_cast<const OFNOTIFYA *>(lparam);
    if (notify->hdr.code != static_cast<UINT>(CDN_TYPECHANGE))
        return 0;
    const char *ext = save_filter_extension(static_cast<int>(notify->lpOFN->nFilterIndex));
    if (ext == nullptr)
        return 0;
    HWND frame = GetParent(dialog);
    char spec[PATH_SIZE] = "";
    if (SendMessageA(frame, CDM_GETSPEC, PATH_SIZE, reinterpret_cast<LPARAM>(spec)) <= 0 || spec[0] == '\0')
        return 0;
    replace_extension(spec, PATH_SIZE, ext);
    // Sent to both ids, since the dialog has either the edit or the combo box.
    SendMessageA(frame, CDM_SETCONTROLTEXT, FRAME_FILE_NAME_EDIT, reinterpret_cast<LPARAM>(spec));
    SendMessageA(frame, CDM_SETCONTROLTEXT, FRAME_FILE_NAME_COMBO, reinterpret_cast<LPARAM>(spec));
    return 0;
}

// Asks for the output file and returns 0 when one was chosen, or 1 when the dialog was cancelled,
// failed, or its choice was refused. The output path and OutDir change only on success.
int choose_output_file(HWND window)
{
    // The dialog can change the process's current folder as the user browses, so it is saved here
    // and restored right after the call.
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, current);
    std::string filter = filter_from_string(STR_OUTPUT_FILTER);
    std::string out_dir = to_windows_path(path_settings.OutDir);
    char file[PATH_SIZE];
    // Only the name is offered; the starting folder comes from OutDir.
    copy_bounded(file, file_name_of(main_window_state.output_path).c_str(), PATH_SIZE - 1);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window;
    ofn.hInstance = main_window_state.instance;
    ofn.lpstrFilter = filter.c_str();
    // Filter indexes count from 1 and SaveFileType from 0, so type 0 selects the first filter. The
    // order of the filter string must match the type values.
    ofn.nFilterIndex = static_cast<DWORD>(output_settings.SaveFileType + 1);
    ofn.lpstrFile = file;
    ofn.nMaxFile = PATH_SIZE;
    ofn.lpstrInitialDir = out_dir.empty() ? nullptr : out_dir.c_str();
    ofn.Flags = SAVE_DIALOG_FLAGS;
    ofn.lpfnHook = save_dialog_hook;
    BOOL chosen = GetSaveFileNameA(&ofn);
    SetCurrentDirectoryA(current);
    if (!chosen) {
        // The code is 0 when the user simply cancelled, and nonzero when the dialog itself failed.
        trace_printf("CommDlgExtendedError==%u\n", static_cast<unsigned>(CommDlgExtendedError()));
        return 1;
    }
    int added = save_dialog_choice(file, static_cast<int>(ofn.nFilterIndex));
    if (added < 0)
        return 1;
    // The dialog's own overwrite prompt saw the name as it stood before save_dialog_choice
    // received it. A result of 1 calls for a second question about the name now in file.
    if (added == 1 && output_exists(file) && !ask_replace(window, STR_REPLACE_OUTPUT_AS, STR_SAVE_AS, file, 1))
        return 1;
    copy_bounded(main_window_state.output_path, file, PATH_SIZE - 1);
    std::string host = to_host_path(file);
    char folder[PATH_SIZE];
    path_folder(host.c_str(), folder);
    copy_bounded(path_settings.OutDir, folder, PATH_SIZE - 1);
    return 0;
}

// Mode 1 prints nothing and only records that later banners stay out of the log. Any other mode
// prints the two banner lines.
void show_banner(int mode)
{
    if (mode == 1) {
        banner_not_logged = 1;
        return;
    }
    char line[512];
    std::snprintf(line, sizeof line, resource_string(STR_BANNER).c_str(), resource_string(STR_PROGRAM_NAME).c_str(),
                  szVersion, szRevision);
    // The switch is changed only around the two banner lines and then put back, so other messages
    // are logged as before.
    int keep = message_log_switch;
    message_log_switch = banner_not_logged ? 1 : keep;
    message_append(line);
    char second[256];
    std::snprintf(second, sizeof second, resource_string(STR_BANNER_COPYRIGHT).c_str(), banner_year());
    message_append((std::string("\n") + second).c_str());
    message_log_switch = keep;
}

// Opens one output file; n is its position among the files opened together, and an empty or null
// path is ignored.
void view_output_file(HWND window, int n, const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return;
    std::string host = to_host_path(path);
    int started = 0;
    // Drawings and shape files go to the configured viewer first, then to the program registered
    // with the system if no viewer is set or it fails to start. Other files go to the editor.
    if (path_has_extension(host.c_str(), ".shp") || path_has_extension(host.c_str(), ".dxf") ||
        path_has_extension(host.c_str(), ".dwg")) {
        if (path_settings.Viewer[0] != '\0')
            started = run_command_line(window, path_settings.Viewer, host.c_str(), "") != 0;
        if (!started)
            started = shell_open_document(window, host.c_str(), "") > 32;
    } else {
        started = run_program_on_file(window, host.c_str(), path_settings.Editor) != 0;
    }
    // Only the first file of a group reports a failure, so twenty layers without a viewer give one
    // message box instead of twenty.
    if (!started && n == 0)
        MessageBoxA(main_window_state.hidden, resource_string(STRING_NO_VIEWER).c_str(),
                    resource_string(STR_PROGRAM_NAME).c_str(), MB_OK | MB_ICONINFORMATION);
}
