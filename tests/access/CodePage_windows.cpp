/*
 * Converts text to a Windows code page with WideCharToMultiByte, measuring first and then
 * converting, and refuses text the code page cannot hold exactly.
 */
#include "CodePage.h"

#include <windows.h>

namespace jet {

bool toCodePage(int codePage, const QString& text, QByteArray* out)
{
    out->clear();
    // Empty text yields no bytes; the result then only tells whether the code page exists.
    if (text.isEmpty())
        return IsValidCodePage(UINT(codePage));
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    // A character the code page lacks would become a stand-in; refuse instead.
    BOOL lacked = FALSE;
    const bool utf = codePage == CP_UTF8 || codePage == CP_UTF7;
    // This first call only measures. UTF-8 and UTF-7 accept no flags and no used-default pointer,
    // so lacked stays FALSE for them.
    const int size = WideCharToMultiByte(UINT(codePage), utf ? 0 : WC_NO_BEST_FIT_CHARS, wide, int(text.size()),
                                         nullptr, 0, nullptr, utf ? nullptr : &lacked);
    if (size <= 0 || lacked)
        return false;
    out->resize(size);
    // The second call fills the buffer sized by the first.
    WideCharToMultiByte(UINT(codePage), utf ? 0 : WC_NO_BEST_FIT_CHARS, wide, int(text.size()), out->data(), size,
                        nullptr, nullptr);
    return true;
}

} // namespace jet
