// The end without the libraries' DLL_PROCESS_DETACH. ExitProcess first stops
// every other thread wherever it is (the system's thread pool workers among
// them), then calls each library's detach; a detach that waits for a lock
// one of the stopped threads held waits for ever (under Wine) or has the
// process ended by force. Under Wine that left the program hanging in its
// end, window gone, in libstdc++'s detach, about one run in six after a
// draw. Nothing of the program waits for those detaches: what must reach
// the disk has been written, flushed and closed before.

#include "startup/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

#include <windows.h>

void endProcess(int code)
{
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    std::_Exit(code); // not reached
}
