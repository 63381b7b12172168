// Unlock conditions: the tables of condition sets, extra emblems and
// unlockables that the definitions of a level pack fill.
#include "m_cond.h"

conditionset_t conditionSets[MAXCONDITIONSETS];
extraemblem_t extraemblems[MAXEXTRAEMBLEMS] = {};
INT32 numextraemblems = 0;
unlockable_t unlockables[MAXUNLOCKABLES] = {};
