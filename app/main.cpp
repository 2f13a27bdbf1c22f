// vesk-zrt: the viewer window for ZRT result files.
#include "startup.h"

int main(int argc, char** argv)
{
    return app::RunProgram(argc, argv);
}
