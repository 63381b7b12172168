// Stand-ins for the sector specials and moving geometry.
#include "pending/specials.h"

std::vector<specialcall_t> pending_specialcalls;
