/* plndr: the converter as a library for other programs (libplndr.so on Linux, plndr.dll on Windows). Four
 * calls: initialise and ask the version, run one batch command line, and write a report of a drawing's
 * contents (layers, registered applications, XDATA fields, inserted blocks, ATTRIB tags, extents) into a
 * text file. Plain C; every text is an 8-bit string; every result is an int. The library never shows a
 * window or waits for a user: its messages go to its log file. One caller thread at a time.
 *
 *     char version[33] = "                                ";   32 blanks: the buffer's length
 *     if (init_plandor("", PLNDR_INIT) == PLNDR_OK && init_plandor(version, PLNDR_VERSION) == PLNDR_OK)
 *         result = exec_plandor("/SHP=pol site.dxf site.shp", 0);
 */
#ifndef PLANDOR_APP_PLNDR_H
#define PLANDOR_APP_PLNDR_H

#ifdef __cplusplus
extern "C" {
#endif

/* Modes of init_plandor. */
enum plndr_init_mode {
    PLNDR_INIT = 1,    /* initialise; the text names the log file ("" or null: beside the library) */
    PLNDR_VERSION = 3, /* the version text into the text, which is the buffer: at most strlen(text) bytes */
};

/* Kinds of pdr_info. The flags are bits; bits a kind does not use are ignored. */
enum plndr_info_kind {
    PLNDR_INFO_LAYERS = 1,   /* one line per layer: "NAME", with PLNDR_DETAILS "NAME,on" or "NAME,off" */
    PLNDR_INFO_APPS = 2,     /* one line per registered application: "NAME", with PLNDR_DETAILS
                                "NAME,used" or "NAME,unused" (whether model-space XDATA names it) */
    PLNDR_INFO_XDATA = 3,    /* the XDATA fields of the application named by the text, one per line;
                                the layout is 1 + (flags / 64) % 8 (1 to 5) */
    PLNDR_INFO_BLOCKS = 4,   /* the blocks that model-space inserts place, in the order first met:
                                "NAME", with PLNDR_DETAILS "NAME,inserts" */
    PLNDR_INFO_TAGS = 5,     /* the ATTRIB tags after the drawing's inserts, one per line */
    PLNDR_INFO_EXTENTS = 8,  /* the header's extents: two lines into the file, and into the array of at least
                                6 doubles as Xmin, Ymin, Zmin, Xmax, Ymax, Zmax */
    PLNDR_INFO_TEXT = 10,    /* the text itself, as it stands (its line feeds included) */
};
enum plndr_info_flag {
    PLNDR_DETAILS = 8,          /* layers, applications, blocks: the details named above */
    PLNDR_NO_ANONYMOUS = 16,    /* blocks: leave out anonymous blocks (names beginning with '*') */
    PLNDR_NO_XREFS = 32,        /* blocks: leave out external references */
    PLNDR_XDATA_LAYOUT_UNIT = 64, /* XDATA: the layout step of the flags */
};

/* Results. exec_plandor also passes on the batch's own result: a negative code of the first failing
 * command, or the number of warnings (0 when none). */
enum plndr_result {
    PLNDR_OK = 0,
    PLNDR_INIT_WARNING = 32,        /* initialised, but the log file cannot be written: messages are lost */
    PLNDR_ERR_NULL = -1,            /* a text, array or path that the call needs is null */
    PLNDR_ERR_SHORT_BUFFER = -2,    /* the version buffer or the extents array is too short (left unchanged) */
    PLNDR_ERR_BAD_MODE = -3,        /* an unknown mode or kind */
    PLNDR_ERR_NOT_OPEN = -4,        /* pdr_info before a successful pdr_info_open */
    PLNDR_ERR_NO_DRAWING = -5,      /* the drawing does not exist */
    PLNDR_ERR_INFO_FILE = -6,       /* the information file cannot be made or written */
    PLNDR_ERR_BAD_DRAWING = -7,     /* the drawing cannot be read (not DXF or DWG, or broken) */
    PLNDR_ERR_NO_COMMAND = -8,      /* the command line is empty */
    PLNDR_ERR_PATH_TOO_LONG = -9,   /* the drawing's path is longer than the converter takes (259) */
};

enum { PLNDR_VERSION_SIZE = 32 }; /* the version buffer the example client passes */
enum { PLNDR_EXTENTS_COUNT = 6 }; /* doubles of the extents */

/* Initialises the library (mode 1: 0, or PLNDR_INIT_WARNING; the caller may translate after either) or
 * writes the version text into text (mode 3: never more than strlen(text) characters; a shorter text is
 * padded with blanks to its length; PLNDR_ERR_SHORT_BUFFER when the version does not fit). */
int init_plandor(char *text, int mode);
/* Runs one command line (switches, drawing, output, as the batch converter takes them; a line that names one
 * existing drawing as a whole, blanks and all, is that drawing) as one batch run. mode 0. The batch result. */
int exec_plandor(char *command_line, int mode);
/* Opens the drawing for pdr_info and makes the information file (mode 1: emptied; 2: appended to). The
 * information file opened before is closed first. 0, or a negative PLNDR_ERR_ code. */
int pdr_info_open(char *drawing, char *info_file, int mode);
/* Writes one kind of information into the information file and sets *count (when count is not null) to the
 * number of items found: 0 when none, and 0 on every failure. values and value_count: the extents array
 * (PLNDR_INFO_EXTENTS only). 0, or a negative PLNDR_ERR_ code. */
int pdr_info(int kind, char *text, int flags, double *values, int value_count, int *count);

#ifdef __cplusplus
}
#endif

#endif
