#include "app/FontWarmUp.h"

#include <system_error>

#if defined(TARVIN_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

FontWarmUp::FontWarmUp()
{
#if defined(TARVIN_HAVE_FONTCONFIG)
    // fontconfig keeps one configuration for the process and builds it once;
    // Qt's later call finds it ready.
    try {
        m_worker = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread: Qt reads the configuration itself when it first needs it.
    }
#endif
}

FontWarmUp::~FontWarmUp()
{
    wait();
}

void FontWarmUp::wait()
{
    if (m_worker.joinable())
        m_worker.join();
}
