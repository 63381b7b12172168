// Stand-ins for level loading and the level's data.
#include "p_setup.h"

#include "pending/calllog.h"

std::vector<std::string> pending_calls;
