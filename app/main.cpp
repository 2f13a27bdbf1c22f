// vesk-zrt: the viewer window for ZRT result files.
#include "startup.h"

#include "platform/allocator.h"
#include "platform/signals.h"

int main(int argc, char** argv)
{
    platform::keepMemoryForReuse();
    // A save past `ulimit -f` fails with its message instead of killing the window.
    platform::ignoreFileSizeSignal();
    return app::RunProgram(argc, argv);
}
