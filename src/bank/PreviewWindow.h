#pragma once
// Full-screen preview of the bank's pictures, paged in the question list's order.

class BankPage;

namespace bank {
void openPreview(BankPage* page);                // button 预览题目
void openPreviewFromDoubleClick(BankPage* page); // double-click on a row
} // namespace bank
