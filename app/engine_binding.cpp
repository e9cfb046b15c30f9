// The connection of the batch modules to the conversion engine: the small adapters between the batch hooks
// and the engine's variables, and their installation.
#include "app/engine_binding.h"

#include "app/batch_args.h"
#include "app/startup.h"
#include "core/drawing_settings.h"
#include "core/utils.h"
#include "engine/attrib_layout.h"
#include "engine/attrib_tags.h"
#include "engine/run.h"
#include "engine/summary.h"
#include "engine/xdata_fields.h"

namespace {

void set_run_paths(const char *input, const char *output)
{
    copy_bounded(selected_drawing_path, input, PATH_SIZE - 1);
    copy_bounded(output_file_path, output, PATH_SIZE - 1);
}

void set_per_layer(int on)
{
    per_layer_in_force = on;
}

// The batch's XDATA switch for this command.
void set_xdata_switch(int on)
{
    xdata_settings.Xdata = on ? 1 : 0;
}

// The batch's application and layout become the command's XDATA choice, so the run lays out the
// fields the batch selected.
int batch_build_xdata_fields(const char *appid, int layout)
{
    copy_bounded(xdata_settings.Appid, appid, XDATA_APPID_SIZE - 1);
    xdata_settings.xdataformat = layout;
    return build_xdata_fields(appid, layout);
}

void free_run_buffers()
{
    free_run_state();
}

} // namespace

void bind_batch_engine()
{
    engine_install_hooks();
    run_is_batch = 1;

    batch_engine_hooks_rec &h = batch_engine_hooks;
    h.reset_drawing_state = reset_drawing_state;
    h.keep_drawing_for_next_command = keep_drawing_for_next_command;
    h.keep_drawing_after_run = keep_drawing_after_run;
    h.reset_run_state = reset_run_state;
    h.set_run_paths = set_run_paths;
    h.set_per_layer = set_per_layer;
    h.load_drawing_for_display = load_drawing_for_display;
    h.check_entity_selection = check_entity_selection;
    h.run_conversion = run_conversion;
    attrib_tags_install();
    h.collect_attrib_tags = collect_attrib_tags;
    h.attrib_tag_name = attrib_tag_name;
    h.select_attrib_tag = select_attrib_tag;
    xdata_fields_install();
    h.set_xdata_switch = set_xdata_switch;
    h.build_xdata_fields = batch_build_xdata_fields;
    h.xdata_field_name = xdata_field_name;
    h.select_xdata_field = select_xdata_field;
    h.source_files = &batch_source_files;
    h.output_files = &batch_output_files;
    h.warnings = &batch_warnings;

    startup_hooks.free_run_buffers = free_run_buffers;
    startup_hooks.remove_temporary_files = remove_temp_drawings;
}
