// Stand-ins for the networking subsystem.
#include "d_clisrv.h"

void D_QuitNetGame() {}
void D_SaveBan() {}
