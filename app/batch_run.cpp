// Batch run: the loop over the commands, one command's translation, the summary and warnings.
#include "app/batch_run.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/batch_args.h"
#include "app/startup.h"
#include "app/strings.h"
#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/utils.h"

const char *const shape_type_names[18] = {
    "Null",       "Point",    "Polyline",  "Polygon",     "Multipoint",          "PointZ",
    "PolylineZ",  "PolygonZ", "MultipointZ", "PointM",    "PolylineM",           "PolygonM",
    "MultipointM", "Multipatch", "Point - Text Labels", "Polyline - Text Labels", "PointZ - Text Labels",
    "PolylineZ - Text Labels",
};

int batch_no_window = 0;
int batch_window_running = 0;
int batch_result = 0;
int batch_first_failure = 0;
int batch_failed_commands = 0;
int batch_completed_commands = 0;
int batch_error_count = 0;
int batch_end_written = 0;
void (*batch_window_runner)() = nullptr;

namespace {

int local_source_files = 0;
int local_output_files = 0;
int local_warnings = 0;

// The engine's counters, or this module's own when none are installed.
int &source_files()
{
    return batch_engine_hooks.source_files != nullptr ? *batch_engine_hooks.source_files : local_source_files;
}
int &output_files()
{
    return batch_engine_hooks.output_files != nullptr ? *batch_engine_hooks.output_files : local_output_files;
}
int &warnings()
{
    return batch_engine_hooks.warnings != nullptr ? *batch_engine_hooks.warnings : local_warnings;
}

// The position (1..17) of a shape type in the word table; 0 when it has none.
int shape_type_position(int shape_type)
{
    for (int i = 0; i < SHAPE_WORD_COUNT; ++i)
        if (shape_type_words[i].shape_type == shape_type)
            return i + 1;
    return 0;
}

// Counts a failed command and names it in the message output and the log.
void record_failure(int index, int result)
{
    message_printf(string_table_text(STR_COMMAND_FAILED), index + 1, result);
    ++batch_failed_commands;
    ++batch_error_count;
    if (batch_first_failure == 0)
        batch_first_failure = result;
}

// The command's arguments as one line, quoted where they hold blanks.
std::string command_text(const batch_command &command)
{
    std::string text;
    for (const std::string &argument : command.argv) {
        if (!text.empty())
            text.push_back(' ');
        text += argument.find(' ') != std::string::npos ? "\"" + argument + "\"" : argument;
    }
    return text;
}

// The output name from the input: in the override folder when one was given (keeping a name the command
// gave), with the shape type's suffix and the format's extension. 0 when it does not fit a path.
int settle_output_name()
{
    if (batch_output_path[0] != '\0' && !output_folder_override.on)
        return 1;
    std::string name;
    if (batch_output_path[0] != '\0') {
        char file[PATH_SIZE];
        path_file_name(batch_output_path, file);
        name = file;
    } else {
        name = make_typed_output_name(batch_input_path, shape_type_position(output_settings.ShapeType));
        if (output_folder_override.on) {
            char file[PATH_SIZE];
            path_file_name(name.c_str(), file);
            name = file;
        }
    }
    if (output_folder_override.on) {
        char joined[PATH_SIZE];
        if (!path_join(output_folder_override.folder, name.c_str(), joined))
            return 0;
        name = joined;
    }
    if (name.size() >= static_cast<size_t>(PATH_SIZE))
        return 0;
    copy_bounded(batch_output_path, name.c_str(), PATH_SIZE - 1);
    return 1;
}

void write_end_line()
{
    char when[DATE_TIME_TEXT_SIZE];
    date_time_text(when);
    trim_trailing_chars(when, "\n");
    log_printf("\nEnd: %s\n", when);
}

} // namespace

void batch_run_reset()
{
    batch_window_running = 0;
    batch_end_written = 0;
    batch_result = 0;
    batch_first_failure = 0;
    batch_failed_commands = 0;
    batch_completed_commands = 0;
    batch_error_count = 0;
    local_source_files = local_output_files = local_warnings = 0;
}

int run_batch()
{
    // 1. Counters.
    batch_result = 0;
    batch_first_failure = 0;
    batch_failed_commands = batch_completed_commands = batch_error_count = 0;
    source_files() = 0;
    output_files() = 0;
    warnings() = 0;
    message_batch_mode = 1;

    // 2. Every command in order; a refused command ends the run. Arguments that made no command at all
    //    (switches only) are an error too: there is nothing to convert. The front end's batch window runs
    //    them itself (one by one with its Next button) and ends the run when the last has run.
    if (batch_settings.commands.empty() && batch_settings.over_long_lines == 0)
        message_printf("\n%s\n", string_table_text(STR_COMMAND_LINE_FORMAT));
    batch_end_written = 0;
    if (batch_window_runner != nullptr && !batch_no_window && !working_batch_flags.HideBatch) {
        batch_window_runner();
        if (!batch_end_written)
            batch_end_of_run();
    } else {
        run_commands(nullptr);
        batch_end_of_run();
    }

    // 3. The batch result.
    int result = batch_first_failure != 0 ? batch_first_failure : batch_result;
    if (result > 0)
        result = -result;
    else if (result == 0)
        result = warnings();
    return result;
}

void batch_end_of_run()
{
    batch_end_written = 1;
    int total = static_cast<int>(batch_settings.commands.size());
    int not_run = total - batch_settings.next_index;
    batch_error_count += batch_settings.over_long_lines;
    if (source_files() > 0)
        show_batch_summary();
    int incomplete = total + batch_settings.over_long_lines - batch_completed_commands;
    if (incomplete > 0 || not_run > 0) {
        char text[256];
        std::snprintf(text, sizeof text, string_table_text(STR_BATCH_FAILED), incomplete,
                      total + batch_settings.over_long_lines);
        message_append(text);
    }
    if (log_file != nullptr)
        write_end_line();
}

int run_commands(void *window)
{
    int result = 0;
    int total = static_cast<int>(batch_settings.commands.size());
    while (batch_settings.next_index < total) {
        int index = batch_settings.next_index;
        const batch_command &command = batch_settings.commands[static_cast<size_t>(index)];
        char line[MESSAGE_BUFFER_SIZE];
        std::snprintf(line, sizeof line, string_table_text(STR_COMMAND_PROGRESS), index + 1, total,
                      command_text(command).c_str());
        message_append(line);

        result = prepare_command();
        if (result != 0) {
            record_failure(index, result);
            break;
        }
        result = run_command(window);
        batch_result = result;
        if (result != 0)
            record_failure(index, result);
        else
            ++batch_completed_commands;
        if (window != nullptr && !batch_no_window && working_batch_flags.ShowNextButton)
            break;
    }
    return result;
}

int run_command(void *window)
{
    // 1. Text shape types fix the exploded-text and 3D switches.
    int type = output_settings.ShapeType;
    if (type == 2 || type == 6)
        text_settings.ExplodeTextMethod = 0;
    if (type == 4 || type == 7)
        text_settings.ExplodeTextMethod = 1;
    if (type == 6 || type == 7)
        output_settings.flg3D = 1;
    if (type == 2 || type == 4)
        output_settings.flg3D = 0;
    derive_output_values();

    // 2. and 3. The command's clipping method and entity mask for the (possibly changed) output class.
    if (batch_settings.clip_method_set != 0) {
        if (output_kind == KIND_LINES)
            area_settings.ClippingMethodLines = batch_settings.clip_method_set;
        else
            area_settings.ClippingMethodPolygon = batch_settings.clip_method_set;
    }
    if (batch_settings.entity_mask >= 1)
        set_entity_type_mask(batch_settings.entity_mask);

    // 4. The output name.
    if (!settle_output_name()) {
        char text[MESSAGE_BUFFER_SIZE];
        std::snprintf(text, sizeof text, string_table_text(STR_PATH_TOO_LONG), batch_input_path);
        message_printf("\n%s\n", text);
        return BATCH_PATH_TOO_LONG;
    }
    if (batch_engine_hooks.set_run_paths != nullptr)
        batch_engine_hooks.set_run_paths(batch_input_path, batch_output_path);

    // 5. The drawing loaded for display, and the log lines.
    if (batch_engine_hooks.load_drawing_for_display != nullptr) {
        int loaded = batch_engine_hooks.load_drawing_for_display(window);
        if (loaded < 0)
            return loaded;
    }
    int position = shape_type_position(output_settings.ShapeType);
    message_printf("\nInput File:  %s\n", batch_input_path);
    message_printf("Output File: %s  (%s shapefile)\n", batch_output_path, shape_type_names[position]);

    // 6. The output folder.
    if (!check_output_folder(batch_output_path))
        return RUN_OUTPUT_FOLDER_REFUSED;

    // 7. The conversion.
    if (batch_engine_hooks.run_conversion == nullptr) {
        message_printf("\nError: no conversion engine is available.\n");
        return RUN_NO_CONVERSION;
    }
    platform_busy_cursor(1);
    // The entity-kind check shows its message when no kind of the output class is on (the run still goes,
    // and says it found no entities); it also arms the islands-into-holes step of polygon outputs.
    if (batch_engine_hooks.check_entity_selection != nullptr)
        batch_engine_hooks.check_entity_selection();
    int result = batch_engine_hooks.run_conversion(window);
    platform_busy_cursor(0);
    return result;
}

void show_batch_summary()
{
    char text[MESSAGE_BUFFER_SIZE];
    if (batch_settings.batch_mode) {
        std::snprintf(text, sizeof text, string_table_text(STR_WARNING_COUNTS), warnings(), batch_error_count);
        message_append("\n");
        message_append(text);
    }
    std::snprintf(text, sizeof text, string_table_text(STR_TRANSLATED_SUMMARY), source_files(), output_files());
    // Without a window there is no Exit button to press.
    if (batch_no_window || working_batch_flags.HideBatch) {
        char *press = std::strstr(text, "\n Press Exit");
        if (press != nullptr)
            std::strcpy(press, "\n");
    }
    message_append(text);
}

int batch_exit_status()
{
    int total = static_cast<int>(batch_settings.commands.size());
    if (total == 0)
        return 1;
    if (batch_failed_commands > 0 || batch_settings.over_long_lines > 0 || batch_settings.next_index < total ||
        batch_completed_commands < total)
        return 1;
    return 0;
}

void warning_box(void *owner, const char *text, const char *caption, int beep)
{
    std::string echo = std::string("\n\n\n") + (caption != nullptr ? caption : "") + "\n" +
                       (text != nullptr ? text : "") + "\n";
    log_at_level(3, echo.c_str());
    int quiet = batch_settings.batch_mode &&
                (batch_no_window || working_batch_flags.HideBatch || (log_level >= 3 && batch_window_running));
    if (!quiet) {
        if (beep)
            platform_beep(PLATFORM_MB_ICONEXCLAMATION);
        platform_message_box(owner, text, caption, PLATFORM_MB_OK | PLATFORM_MB_ICONEXCLAMATION, PLATFORM_IDOK);
    } else if (log_level < 3) {
        // No box and no echo on the message output: the user still hears of it.
        std::fprintf(stderr, "Warning: %s\n", text != nullptr ? text : "");
    }
    ++warnings();
}

void log_at_level(int level, const char *text)
{
    if (!batch_settings.batch_mode || log_level <= 0 || text == nullptr)
        return;
    if (log_level < level)
        log_printf("%s", text);
    else
        message_append(text);
}
