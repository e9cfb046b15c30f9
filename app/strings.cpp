// The program's string table and its loaders.
#include "app/strings.h"

#include <cstring>

#include "core/platform.h"
#include "core/utils.h"

namespace {

struct string_entry {
    int id;
    const char *text;
};

// One entry per message; the texts stand as the program has always shown them.
const string_entry string_table[] = {
    {STR_WARNING, "Warning"},
    {STR_PROGRAM_NAME, "Plandor"},
    {STR_BANNER, "%s %s Rev %s AutoCAD DXF/DWG to Shapefile Converter."},
    {STR_BANNER_COPYRIGHT, "Copyright (c) %d. All rights reserved."},
    {STR_BAD_EXTENSION_SHORT, "\nError: Input file name must have .DXF, .DXB or .DWG extension."},
    {STR_FILE_MISSING, "File does not exist. ( %s )\n\n"},
    {STR_SWITCHES_AND_FILE, "Error: Switches and Batch Command file cannot both be specified on command line"},
    {STR_COMMAND_LINE_FORMAT, "Error: Command line format incorrect"},
    {STR_COMMAND_FILE_OPEN, "Error: Unable to open command file %s"},
    {STR_TRANSLATED_SUMMARY, "\nTranslated %d source files to %d output files.\n Press Exit to finish."},
    {STR_BAD_EXTENSION,
     "Error:\nCommand line file name ( %s ) has incorrect extension.\n(Should be .dxf,.dxb, or .dwg)\n"
     "Or path with spaces needs to be enclosed in double quotations. e.g. \"C:\\My Files\\test.dwg\"\n"},
    {STR_WARNING_COUNTS, "Warnings = %d.  Errors = %d."},
    {STR_QUOTE_HINT,
     "Or path with spaces needs to be enclosed in triple double quotations. e.g. "
     "\"\"\"C:\\My Files\\test.shp\"\"\"\nOr batch command file missing '@' character prefix."},
    {STR_PEN_OUT_OF_RANGE,
     "Switch '/P=%s' contained pen number out of range (-1 to 255).\nDiscarding this switch value."},
    {STR_ERROR, "Error"},
    {STR_PROCESSING, "Processing...\n"},
    {STR_SELECT_FILE, "Select file to translate\n"},
    {STR_USER_CANCELLATION, "User cancellation."},
    {STR_OUTPUT_OPEN_FAILED, "Error: Could not open output file %s\n"},
    {STR_VERSION, "Version"},
    {STR_SAVE_NONAME, "Save Noname.shp"},
    {STR_CANCEL_OR_OPEN_FAILED, "User cancellation or could not open file\n"},
    {STR_REPLACE_OUTPUT, "%s\nThis file already exists\n\nReplace existing file?"},
    {STR_SAVE, "Save"},
    {STR_REPLACE_OUTPUT_AS, "%s\nThis file already exists\n\nReplace existing file?"},
    {STR_SAVE_AS, "Save"},
    {STR_ATTRIBUTE_SELECTION_ERROR, "Error in Entity Attributes selection"},
    {STR_ONE_COMPONENT, "At least one component must be checked.\n\nUsually for Text you should check TEXT"},
    {STR_DRAWING_FILTER, "DXF files (*.dxf)|*.dxf|DWG files (*.dwg)|*.dwg|DXF & DWG files (*.dxf,*.dwg)|*.dxf;*.dwg|All files (*.*)|*.*|"},
    {STR_OUTPUT_FILTER, "Shapefile (*.SHP - also makes .shx,.dbf)|*.SHP|Surfer Blanking (*.BLN)|*.BLN|Raw XYZ Coords (*.xyz,*.csv,*.txt)|*.xyz;*.csv;*.txt|All files (*.*)|*.*|"},
    {STR_XDATA_FIELD_COUNT, "XData fields:  ( %d )"},
    {STR_CHECK_LAST_POINTS, "Check against last %d points."},
    {STR_INSERTS_FIRST, "Message:  Block Insertions need to be selected first."},
    {STR_INSERTS_NEEDED, "Before feature attibutes can be derived from ATTRIB values 'Block Insertion Points' need to be selected\nin the 'Entities to Translate' dialog.\n\nDo you want to turn on 'Block Insertion Points' now?"},
    {STR_INSERTS_ENABLED, "Ok, 'Block Insertion Points' now enabled.  Select the ATTRIB fields to be translated."},
    {STR_INSERTS_NOT_ENABLED, "'Block Insertion Points' not enabled.  Press 'Cancel' to exit this dialog."},
    {STR_NO_ENTITIES_STATUS, "Message:  No Entities selected for translation."},
    {STR_NO_ENTITIES, "No Entity types have been selected for translation.\n\nGo to the 'Entities' dialog and select 1 or more entity types for translation."},
    {STR_NO_PRIMARY_ENTITIES, "No primary Entity types (i.e. Point, Line, etc.) have been selected for translation."},
    {STR_PARALLEL_TOLERANCE, "Error: Parallel tolerance should be between 0.0 and 30.0"},
    {STR_FIELD_NAME_BLANK, "Error: Field name cannot be blank."},
    {STR_FIELD_NAME_LENGTH, "Error: Field name must not exceed %d characters"},
    {STR_DUPLICATE_FIELD, "Error: 2 fields both have the name:  '%s'.\nGo back and give one of the fields a new name."},
    {STR_FONT_MAPPING_QUESTION, "Use mapping of %s = %s in future?"},
    {STR_FONT_MAPPING, "Future font mapping"},
    {STR_MISSING_APPLICATION_FILE, "Missing application file"},
    {STR_APPLICATION_FILE_OPEN, "Could not open %s.\nTry re-installing the software."},
    {STR_ONE_ATTRIB_FIELD, "At least 1 Attrib Field name must be selected."},
    {STR_MANUAL_OPEN_FAILED, "Unable to open Plandor Manual.\n\nRequires that Internet Explorer 4.0 or above has been installed.\nOtherwise download Plandor version that uses a standard WinHelp manual."},
    {STR_MANUAL_CAPTION, "Cannot open Plandor User Manual"},
    {STR_DBF_NAME_LENGTH, "Error:  Database field name cannot exceed 10 characters."},
    {STR_ONE_ATTRIBUTE, "Error.  At least 1 attribute needs to be selected."},
    {STR_PATH_TOO_LONG, "Error: File name too long (at most 259 characters): %s"},
    {STR_COMMAND_LINE_TOO_LONG,
     "Error: Command file line %d is longer than 1023 characters; the line is skipped."},
    {STR_BATCH_FAILED, "\nBatch failed: %d of %d commands did not complete.\n"},
    {STR_COMMAND_PROGRESS, "\n[%d/%d] %s\n"},
    {STR_COMMAND_FAILED, "\nCommand %d did not complete (code %d).\n"},
    {STR_USAGE,
     "Usage: plandor [switches] drawing.dxf|drawing.dwg [output] [output folder]\n"
     "       plandor @commands.txt | commands.pdr\n"
     "\n"
     "Switches (prefix '/' or '-', letters in either case):\n"
     "  /SHP=type     pt lin pol ptz linz polz mul text textx textz textzx, or all allt all3d all3dt\n"
     "  /XYZ=format   XYZ text output: raw movedraw idxyz (add h for a header line)\n"
     "  /E=n          entity kinds (bit mask)     /AE=n /AEB=n /AET=n  attribute columns\n"
     "  /AA /AD=list /AN=list   ATTRIB tags       /AXA /AXD=list /AXN=list /AXF=n /AXI?=app  XDATA\n"
     "  /L=list /LP=list /L_FILE=file /LP_FILE=file /LA /LS   layers\n"
     "  /P=pens       pens such as 1,3,5-9 (-1 all)\n"
     "  /RG=x0,y0,x1,y1  region      /RG_FLAGS=n  boundary and clip method\n"
     "  /LOG=n        log level      /H /N /X     batch window\n"
     "\n"
     "The exit status is 0 when every command succeeded.\n"},
};

char buffer_a[STRING_BUFFER_SIZE];
char buffer_b[STRING_BUFFER_SIZE];
char buffer_c[STRING_BUFFER_SIZE];
char buffer_nl[STRING_NL_BUFFER_SIZE];

// Loads string id into buffer (size bytes) through the front end's loader.
const char *load_into(char *buffer, int size, int id)
{
    // A front end whose own table lacks the text (or the terminal default) falls back to this table.
    if (platform_load_string(id, buffer, size) == 0)
        copy_bounded(buffer, string_table_text(id), size - 1);
    return buffer;
}

} // namespace

const char *string_table_text(int id)
{
    for (const string_entry &entry : string_table)
        if (entry.id == id)
            return entry.text;
    return platform_builtin_string(id);
}

int string_table_load(int id, char *buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    copy_bounded(buffer, string_table_text(id), size - 1);
    return static_cast<int>(std::strlen(buffer));
}

const char *load_string(int id)
{
    return load_into(buffer_a, STRING_BUFFER_SIZE, id);
}

const char *load_string_b(int id)
{
    return load_into(buffer_b, STRING_BUFFER_SIZE, id);
}

const char *load_string_c(int id)
{
    return load_into(buffer_c, STRING_BUFFER_SIZE, id);
}

const char *load_string_nl(int id)
{
    buffer_nl[0] = '\n';
    load_into(buffer_nl + 1, STRING_NL_BUFFER_SIZE - 1, id);
    return buffer_nl;
}
