#pragma once
// The Home page's two upkeep actions: make every question available again,
// and replace the whole database by the blank one. Both ask first (No is
// the default answer) and keep a copy of the bank before changing it.

namespace bank {
void resetBank();
void initializeSystem();
} // namespace bank
