#include "startup/Startup.h"

#include "base/AppState.h"
#include "base/Faces.h"
#include "base/Screens.h"
#include "db/Database.h"
#include "pictures/PictureReader.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>
#include <QWidget>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void prepareApplication(QApplication& app)
{
#if defined(__GLIBC__)
    // A reload of a large bank frees and allocates some 100 MB at once; keep
    // freed memory for the next reload instead of handing it back to the
    // system and faulting it in again.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif

    // The design's faces, with whatever CJK face this machine has instead.
    faces::installSubstitutions();
    QApplication::setFont(faces::defaultFont());

    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);

    // Before any picture is read, on any thread.
    picture::setUpReader();

    qAddPostRoutine(releaseAppState);
}

void placeCentred(QWidget& window, QScreen* screen)
{
    if (!screen)
        return;
    window.setScreen(screen);
    // Inside the available area: a task bar never covers the window.
    window.move(screens::centredIn(window.size(), screen->availableGeometry()));
}

void showCentred(QWidget& window)
{
    placeCentred(window, QGuiApplication::primaryScreen());
    window.show();
}

void releaseAppState()
{
    appState() = AppState();
}
