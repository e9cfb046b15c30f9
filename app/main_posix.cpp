// plandor: the native batch converter. Without arguments it prints its usage.
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: plandor [switches] drawing.dxf|drawing.dwg [output]\n"
                             "       plandor @commands.pdr\n");
        return 2;
    }
    return 0;
}
