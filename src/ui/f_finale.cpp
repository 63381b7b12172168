// Story screens: the cutscenes that the definitions of a level pack make.
#include "f_finale.h"

cutscene_t *cutscenes[MAXCUTSCENES];
