#include "bank/BankMaintenance.h"

namespace bank {
void resetBank() {}
void initializeSystem() {}
} // namespace bank
