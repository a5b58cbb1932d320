// Program start-up only; everything else lives in the library.
#include "ui/main/startup.h"

int main(int argc, char** argv)
{
    return rzk::RunProgram(argc, argv);
}
