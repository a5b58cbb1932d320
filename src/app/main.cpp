// Program start-up only; everything else lives in the library.
#include "app/program.h"

int main(int argc, char** argv)
{
    return rzk::RunProgram(argc, argv);
}
