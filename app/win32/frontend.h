// Win32 front end: the state and the functions its files share. The shell (shell.cpp) owns the hidden
// window, the hooks and the callbacks the core calls; dialogs.cpp the dialog helpers; furniture.cpp the main
// window's layout, bitmap buttons and icons; main_window.cpp the drawing browser; batch_window.cpp the batch
// window; about_help.cpp the about box and the manual; font_locate.cpp the missing-font dialog; settings
// dialogs that a later version fills in are placeholders.cpp. The rules live in the portable app/ files.
#ifndef PLANDOR_APP_WIN32_FRONTEND_H
#define PLANDOR_APP_WIN32_FRONTEND_H

#include <windows.h>

#include <string>
#include <vector>

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Records and program-wide state
// ---------------------------------------------------------------------------------------------------------

// Relay of mouse messages from a bitmap button to its tool tip.
struct tooltip_relay {
    HWND control;   // the button; null: nothing to relay
    HWND tooltip;   // its "tooltips_class32" window
};
constexpr int TOOLTIP_RELAYS = 3;

struct main_window_state_rec {
    HINSTANCE instance;        // the program's instance
    HWND hidden;               // the hidden tool window, owner of boxes without a dialog
    HWND message_window;       // the dialog whose control 141 receives the message output (or null)
    HDC fixed_dc;              // the hidden window's device context with the system fixed font
    HGDIOBJ fixed_dc_old_font; // the font it had before
    HCURSOR wait_cursor;
    HCURSOR arrow_cursor;
    HHOOK keyboard_hook;
    HHOOK mouse_hook;
    HHOOK message_hook;
    tooltip_relay relays[TOOLTIP_RELAYS];
    // The main window.
    HWND dialog;               // the template dialog IDD_COMDLG33 (child of the open-file dialog)
    HWND frame;                // the open-file dialog itself
    int initialised;           // WM_INITDIALOG has run: commands are handled
    int busy;                  // a translation runs: commands are ignored
    int controls_enabled;      // the main controls are enabled
    int first_enable_done;     // enable_main_controls has read [LastTrans] once
    int input_type;            // 0 none, 1 DXF, 2 DWG
    char input_path[PATH_SIZE];    // the selected drawing (Windows form, as the dialog gives it)
    char output_path[PATH_SIZE];   // the output name (Windows form)
    char last_selected[PATH_SIZE]; // the previous selection (a repeat unloads the drawing)
    int exit_code;             // the process exit code chosen by the program run
};
extern main_window_state_rec main_window_state;

// The escape block: while set, the keyboard hook swallows Esc (the main window never closes on it).
extern int escape_block;

// ---------------------------------------------------------------------------------------------------------
// Shell (shell.cpp)
// ---------------------------------------------------------------------------------------------------------

// The body of WinMain: start-up, program run, shutdown. Returns the process exit code.
int win32_program_main(HINSTANCE instance, const char *command_line);
// Registers the window class "Plandor" and creates the hidden window (its creation installs the hooks).
// 1, or 0 when either fails.
int create_hidden_window(HINSTANCE instance);
// Removes the hooks, restores the device context and destroys the hidden window (without ending the process).
void destroy_hidden_window();
// Installs the Win32 callbacks of the core (boxes, beeps, questions, message output, strings) and the
// front end's hooks into the batch run, the start-up and the font search.
void install_frontend();
// The text of string id from the program's resources (or the built-in table when it is absent).
std::string resource_string(int id);
void set_status(HWND dialog, const char *text);
void set_status_beep(HWND dialog, const char *text);
void restore_window_position(HWND window, int slot);
void save_window_position(HWND window, int slot);
void set_escape_block(int on);
void set_busy_cursor(int on);
void init_list_view_classes();
// Registers "OwnerButtonClass" (a button that swallows clicks); 1 on success.
int register_owner_button_class(HINSTANCE instance);
void unregister_owner_button_class(HINSTANCE instance);
LRESULT CALLBACK OwnerButtonWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The message output's target: control 141 of dialog, or null for the standard output.
void set_message_window(HWND dialog);
// Dispatches every message queued for window (null: the thread), with the cursor of the busy flag.
void pump_messages_check_abort(HWND window);
// A core path (host form) for a Windows path, and back; "" when there is none.
std::string to_host_path(const char *windows_path);
std::string to_windows_path(const char *host_path);

// ---------------------------------------------------------------------------------------------------------
// Dialog helpers (dialogs.cpp)
// ---------------------------------------------------------------------------------------------------------

void dlg_clear_item(HWND dialog, int id);
void dlg_enable_item(HWND dialog, int id);
void dlg_disable_item(HWND dialog, int id);
void dlg_show_item(HWND dialog, int id);
void dlg_hide_item(HWND dialog, int id);
int dlg_get_double(HWND dialog, int id, double *value);
int combo_add_string(HWND dialog, int id, const char *text);
void dlg_item_rect(HWND dialog, int id, int *left, int *top, int *width, int *height);
// Opens the hidden dialog 700 once and measures the dialog base units.
void open_units_dialog();
INT_PTR CALLBACK GetUnitsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void client_size_dlg_units(HWND window, int *w, int *h);
void move_item_by(HWND dialog, int id, int dx, int dy);
void move_item_to(HWND dialog, int id, int x, int y);
void resize_item_by(HWND dialog, int id, int dw, int dh);
void size_item(HWND dialog, int id, int w, int h);
void invalidate_item(HWND dialog, int id);
int resize_main_window(double factor, HWND window);
void fit_message_box(double factor, HWND dialog, int id);
// Appends text (line feeds become CR LF) at the end of the edit control id of dialog.
void append_to_edit(HWND dialog, int id, const char *text);

// ---------------------------------------------------------------------------------------------------------
// Main window (main_window.cpp) and its furniture (furniture.cpp)
// ---------------------------------------------------------------------------------------------------------

void main_window_run();
UINT_PTR CALLBACK main_window_hook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int choose_output_file(HWND window);
UINT_PTR CALLBACK save_dialog_hook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void show_banner(int mode);
void view_output_file(HWND window, int n, const char *path);

void create_aci_palette();
void delete_furniture();
void create_bitmap_buttons(HWND dialog);
void layout_main_window(HWND dialog, HWND frame);
HWND add_tooltip(HWND control, const char *text);
void create_shape_type_icons(HWND dialog);
void layout_shape_type_icons(HWND dialog);
void draw_shape_type_icon(const DRAWITEMSTRUCT *item);
void set_status_glyph_font(HWND dialog);
void set_status_glyphs(HWND dialog);
// 1 for the ids of the five status labels, which are owner-drawn: draw_status_label paints the tick.
int is_status_label(int id);
void draw_status_label(const DRAWITEMSTRUCT *item);
void set_status_tick(HWND dialog, int id);
void nudge_focus_keys();

// ---------------------------------------------------------------------------------------------------------
// Batch window, about box, help, fonts, placeholders
// ---------------------------------------------------------------------------------------------------------

void show_batch_window();
INT_PTR CALLBACK BatchDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK about_dlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void install_help_backend();
int win32_locate_font(void *owner, char *font_path, int silent);
INT_PTR CALLBACK InqPathDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int browse_font_file(HWND owner, char *font_path);
INT_PTR CALLBACK placeholder_dlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Opens a modal sub-dialog with the escape block cleared while it is open and put back as it was after.
INT_PTR open_sub_dialog(HWND owner, int template_id, DLGPROC procedure, int help_context);

// ---------------------------------------------------------------------------------------------------------
// Entity selection dialogs (dlg_entities.cpp) and filters dialogs (dlg_filters.cpp)
// ---------------------------------------------------------------------------------------------------------

INT_PTR CALLBACK EntPointsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK EntLinesDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK EntPolygonsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK EntMultipatchDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK EntTextDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FiltersDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK AreaDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK LayersDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK PensDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// ---------------------------------------------------------------------------------------------------------
// Settings and XYZ settings dialogs (dlg_settings.cpp)
// ---------------------------------------------------------------------------------------------------------

INT_PTR CALLBACK SettingsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK XYZSettingsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Fill the unit list (1304) with the unit table's long names and the zone list (1319) with the 120 zone
// names, selecting the row or entry when it is one of them.
void fill_unit_combo(HWND dialog, int unit_row);
void fill_utm_zone_combo(HWND dialog, int zone_entry);

#endif
