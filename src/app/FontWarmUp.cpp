#include "app/FontWarmUp.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

#include <system_error>

#if defined(TARVIN_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace {
void matchOnThisThread(const QStringList& families)
{
    // Qt's font database is shared by all threads and locked; the faces
    // matched here, and the fallback lists found for them, stay in it for the
    // UI thread.
    QFontDatabase::families();
    for (const QString& family : families) {
        QFont font(family);
        font.setPixelSize(14);
        QFontMetrics(font).horizontalAdvance(QStringLiteral("Tarvin 2026年12月11日 星期五 ←返回 ×一！"));
    }
}
} // namespace

FontWarmUp::FontWarmUp()
{
    try {
        m_worker = std::thread([faces = m_faces.get_future()]() mutable {
#if defined(TARVIN_HAVE_FONTCONFIG)
            // fontconfig keeps one configuration for the process and builds
            // it once; Qt's later call finds it ready.
            FcInit();
#endif
            const QStringList families = faces.get();
            if (!families.isEmpty())
                matchOnThisThread(families);
        });
    } catch (const std::system_error&) {
        // No thread: Qt reads the configuration itself when it first needs it.
    }
}

FontWarmUp::~FontWarmUp()
{
    wait();
}

void FontWarmUp::matchFaces(const QStringList& families)
{
    if (m_facesGiven)
        return;
    m_facesGiven = true;
    m_faces.set_value(families);
}

void FontWarmUp::wait()
{
    if (!m_facesGiven) {
        m_facesGiven = true;
        m_faces.set_value(QStringList());
    }
    if (m_worker.joinable())
        m_worker.join();
}
