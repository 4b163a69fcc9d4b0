#include "bank/PreviewWindow.h"

namespace bank {
void openPreview(BankPage*) {}
void openPreviewFromDoubleClick(BankPage*) {}
} // namespace bank
