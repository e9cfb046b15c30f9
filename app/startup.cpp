// Start-up and shutdown without windows.
#include "app/startup.h"

#include <cstdlib>

#include "app/batch_args.h"
#include "app/batch_run.h"
#include "app/layer_patterns.h"
#include "core/drawing_settings.h"
#include "core/output.h"
#include "core/settings.h"
#include "core/user_tables.h"
#include "core/utils.h"
#include "engine/drawing.h"
#include "engine/layers.h"
#include "engine/run.h"
#include "fonts/font_archive.h"
#include "fonts/font_styles.h"

output_folder_override_rec output_folder_override;
char program_folder_path[PATH_SIZE];
char user_definitions_path[PATH_SIZE];
int program_argc = 0;
int command_file_failed = 0;
startup_hooks_rec startup_hooks;

void startup_reset()
{
    output_folder_override.on = 0;
    output_folder_override.folder[0] = '\0';
    program_argc = 0;
    command_file_failed = 0;
}

void init_paths()
{
    module_folder(program_folder_path, 0);
    if (!path_join(program_folder_path, "userdefs.udf", user_definitions_path))
        user_definitions_path[0] = '\0';
    copy_bounded(user_tables_path, user_definitions_path, PATH_SIZE - 1);
}

void get_exe_folder(char *result)
{
    module_folder(result, 0);
}

void get_data_folder(char *result)
{
    module_folder(result, 0);
}

void app_startup_init()
{
    init_font_tables();
    fonts_install();
    reset_translation_defaults();
    char folder[PATH_SIZE];
    get_exe_folder(folder);
    if (!path_join(folder, TOOLKIT_INIT_FILE_NAME, toolkit_init_file_path))
        toolkit_init_file_path[0] = '\0';
    init_user_tables();
    init_saved_user_tables();
    init_batch_user_tables();
    // The per-drawing settings files: the XDATA defaults of the settings, the end-of-run write and the
    // text pass's own settings. A front end without a window runs each command from its own switches
    // alone, so it writes no per-drawing choices that a later command or run would pick up.
    drawing_settings_install();
    drawing_settings_engine_install();
    if (batch_no_window)
        run_hooks.save_translation_settings = nullptr;
    if (startup_hooks.frontend_startup != nullptr)
        startup_hooks.frontend_startup();
}

void reset_translation_defaults()
{
    batch_input_path[0] = '\0';
    batch_output_path[0] = '\0';
    TransAllLayers = LAYERS_VISIBLE;
    batch_settings.batch_mode = 0;
    batch_settings.command_file = 0;
    derive_batch_flags();
    attrib_name_list.count = 0;
    xdata_name_list.count = 0;
    free_layer_patterns();
    if (startup_hooks.reset_translation_state != nullptr)
        startup_hooks.reset_translation_state();
}

int take_output_folder_argument(std::vector<std::string> &arguments)
{
    size_t n = arguments.size();
    if (n <= 2)
        return 0;
    if (batch_is_switch(arguments[n - 1]) || batch_is_switch(arguments[n - 2]))
        return 0;
    const std::string &last = arguments[n - 1];
    if (last.size() >= static_cast<size_t>(PATH_SIZE))
        return 0;
    char extension[PATH_SIZE];
    path_extension(last.c_str(), extension);
    if (extension[0] == '\0')
        return 0;
    static const char *const output_extensions[] = {".shp", ".bln", ".xyz", ".csv", ".txt"};
    for (const char *e : output_extensions)
        if (path_has_extension(last.c_str(), e))
            return 0;
    output_folder_override.on = 1;
    copy_bounded(output_folder_override.folder, last.c_str(), PATH_SIZE - 1);
    arguments.pop_back();
    return 1;
}

int program_run(std::vector<std::string> &arguments)
{
    // 1. and 2. The count, the one-time set-up.
    program_argc = static_cast<int>(arguments.size());
    init_paths();
    app_startup_init();

    // 4. and 5. Batch mode and the settings ("pdrbatch.ini" with arguments), the trace.
    settings_batch_mode = arguments.empty() ? 0 : 1;
    settings_load();
    open_trace_file();
    if (arguments.empty()) {
        // 8. and 9. Interactive: the main window until it is closed, then the settings (written only when
        //    a translation ran).
        if (startup_hooks.run_main_window != nullptr) {
            open_log_file();
            startup_hooks.run_main_window();
            settings_save();
        }
        program_shutdown(0);
        return 0;
    }

    // 6. and 7. The output folder argument, then the commands.
    take_output_folder_argument(arguments);
    if (parse_program_arguments(arguments) != 0) {
        command_file_failed = 1;
        program_shutdown(1);
        return 0;
    }

    // 8. and 9. The log (opened by the batch log start), then the batch.
    open_log_file();
    int result = run_batch();

    // 10. The end.
    program_shutdown(0);
    return result;
}

void program_shutdown(int mode)
{
    if (mode != 1) {
        log_file_close();
        if (startup_hooks.free_run_buffers != nullptr)
            startup_hooks.free_run_buffers();
    }
    free_layer_patterns();
    if (startup_hooks.remove_temporary_files != nullptr)
        startup_hooks.remove_temporary_files();
    remove_temp_font_folder();
    close_trace_file();
    if (mode == 2) {
        std::fflush(nullptr);
        std::exit(1);
    }
}

int program_exit_status()
{
    if (command_file_failed)
        return 1;
    return batch_exit_status();
}

void show_error(const char *text, int show)
{
    error_display(text, show);
}
