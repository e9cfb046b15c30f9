// Win32 front end: the batch window BATCH_DIALOG. It waits for its first idle moment (so that it is drawn
// before the first conversion), arms timer 77, and runs the commands inside the timer message, one by one
// with the Next button; View Log and View Output open the log and the output; Exit (or ExitBatch) closes it
// and saves its position in slot 1. The loop itself is app/batch_run.cpp.
#include "app/win32/frontend.h"

#include <string>

#include "app/batch_args.h"
#include "app/batch_run.h"
#include "core/launch.h"
#include "core/output.h"
#include "core/settings.h"
#include "resources/resource.h"

namespace {

constexpr UINT_PTR BATCH_TIMER = 77;

enum batch_window_phase : int {
    WAITING_FOR_IDLE = 0, // after WM_INITDIALOG
    ARMED = 1,            // timer 77 set
    RUNNING = 2,          // the timer fired: the commands run
};
int phase = WAITING_FOR_IDLE;

// Moves the focus the way the dialog manager does, so that the focused button is also the one Enter presses.
void focus_button(HWND dialog, int id)
{
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

int commands_remain()
{
    return batch_settings.next_index < static_cast<int>(batch_settings.commands.size()) ? 1 : 0;
}

void end_batch_dialog(HWND dialog)
{
    save_window_position(dialog, 1);
    EndDialog(dialog, 1);
}

// The buttons while commands run, and after.
void run_from_window(HWND dialog)
{
    dlg_disable_item(dialog, IDOK);
    dlg_disable_item(dialog, IDC_NEXT);
    dlg_disable_item(dialog, IDC_VIEW_LOG);
    main_window_state.busy = 1;
    run_commands(dialog);
    main_window_state.busy = 0;
    pump_messages_check_abort(dialog);
    dlg_enable_item(dialog, IDOK);
    dlg_enable_item(dialog, IDC_VIEW_LOG);
    if (main_window_state.output_path[0] != '\0' || batch_output_path[0] != '\0')
        dlg_enable_item(dialog, IDC_VIEW);
    if (commands_remain()) {
        dlg_enable_item(dialog, IDC_NEXT);
        focus_button(dialog, IDC_NEXT);
        return;
    }
    focus_button(dialog, IDOK);
    // The end of the run: the summary, the failed commands, "End:"; ExitBatch closes the window.
    batch_end_of_run();
    if (working_batch_flags.ExitBatch)
        end_batch_dialog(dialog);
}

void init_batch_dialog(HWND dialog)
{
    set_message_window(dialog);
    restore_window_position(dialog, 1);
    SendMessageA(dialog, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconA(main_window_state.instance, "PLNDR")));
    phase = WAITING_FOR_IDLE;
    if (!batch_settings.command_file) {
        dlg_hide_item(dialog, IDC_NEXT);
    } else {
        dlg_disable_item(dialog, IDC_NEXT);
        if (!working_batch_flags.ShowNextButton) {
            dlg_disable_item(dialog, IDC_VIEW_LOG);
            dlg_hide_item(dialog, IDC_VIEW);
            dlg_disable_item(dialog, IDC_VIEW);
        } else {
            dlg_show_item(dialog, IDC_VIEW_LOG);
            dlg_disable_item(dialog, IDC_VIEW_LOG);
            dlg_show_item(dialog, IDC_VIEW);
            dlg_disable_item(dialog, IDC_VIEW);
        }
    }
    dlg_disable_item(dialog, IDC_VIEW);
    SetFocus(GetDlgItem(dialog, IDOK));
}

// Opens the log in the configured editor.
void view_log()
{
    if (batch_log_path[0] == '\0')
        return;
    run_program_on_file(nullptr, batch_log_path, path_settings.Editor);
}

} // namespace

INT_PTR CALLBACK BatchDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        init_batch_dialog(dialog);
        return FALSE;  // the focus is set
    case WM_WINDOWPOSCHANGED:
    case WM_ENTERIDLE:
        if (phase == WAITING_FOR_IDLE) {
            // With a command file the banner lines stay out of the log (the file's log has its own).
            if (batch_settings.command_file)
                show_banner(1);
            show_banner(0);
            SetTimer(dialog, BATCH_TIMER, 100, nullptr);
            phase = ARMED;
        }
        return FALSE;
    case WM_TIMER:
        if (wparam != BATCH_TIMER)
            return FALSE;
        KillTimer(dialog, BATCH_TIMER);
        if (phase != ARMED)
            return TRUE;
        batch_window_running = 1;
        phase = RUNNING;
        run_from_window(dialog);
        return TRUE;
    case WM_COMMAND:
        if (main_window_state.busy)
            return TRUE;
        switch (LOWORD(wparam)) {
        case IDC_NEXT:
            dlg_disable_item(dialog, IDC_VIEW);
            run_from_window(dialog);
            return TRUE;
        case IDC_VIEW_LOG:
            view_log();
            return TRUE;
        case IDC_VIEW:
            view_output_file(dialog, 0, to_windows_path(batch_output_path).c_str());
            return TRUE;
        case IDOK:
        case IDCANCEL:
            end_batch_dialog(dialog);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        if (!main_window_state.busy)
            end_batch_dialog(dialog);
        return TRUE;
    }
    return FALSE;
}

void show_batch_window()
{
    DialogBoxParamA(main_window_state.instance, "BATCH_DIALOG", main_window_state.hidden, BatchDlg, 0);
    set_message_window(nullptr);
    // The window's place is kept in "pdrbatch.ini" for the next batch.
    write_window_position(1);
}
