// vesk-zrt: the viewer window for ZRT result files.
#include "startup.h"

#include "files/platformfs.h"

int main(int argc, char** argv)
{
    // A save past `ulimit -f` fails with its message instead of killing the window.
    files::platform::ignoreFileSizeSignal();
    return app::RunProgram(argc, argv);
}
