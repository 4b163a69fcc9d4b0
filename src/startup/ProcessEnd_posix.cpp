/*
 * Ends the process with std::exit, which runs atexit handlers and static destructors.
 */
#include "startup/ProcessEnd.h"

#include <cstdlib>

void endProcess(int code)
{
    std::exit(code);
}
