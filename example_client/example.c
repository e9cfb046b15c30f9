/* Converts a drawing's polygons into a Shapefile through the library, and reports its layers. */
#include <stdio.h>
#include "plndr.h"

int main(int argc, char **argv)
{
    char version[PLNDR_VERSION_SIZE + 1] = "                                ";
    char command[1024], empty[] = "";
    int count = 0, result;
    if (argc < 3 || init_plandor(empty, PLNDR_INIT) < 0 || init_plandor(version, PLNDR_VERSION) != PLNDR_OK)
        return 2;
    snprintf(command, sizeof command, "/SHP=pol \"%s\" \"%s\"", argv[1], argv[2]);
    result = exec_plandor(command, 0);
    if (pdr_info_open(argv[1], "info.txt", 1) == PLNDR_OK)
        pdr_info(PLNDR_INFO_LAYERS, empty, PLNDR_DETAILS, NULL, 0, &count);
    printf("%.32s: result %d, %d layers\n", version, result, count);
    return result < 0;
}
