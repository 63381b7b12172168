// Key bindings: command text run when a key is pressed while the console is
// closed (see CON_Responder), and the "bind" command that sets it.
#include "command.h"
#include "console.h"
#include "g_input.h"
#include "z_zone.h"

char *bindtable[NUMBINDKEYS];

namespace {

void ListBindings() {
  CONS_Printf("bind <keyname> [<command>]: create shortcut keys to command(s)\n");
  CONS_Printf("\x82%s", "Bind table :\n");
  boolean any = false;
  for (INT32 key = 0; key < NUMBINDKEYS; key++) {
    if (!bindtable[key]) continue;
    CONS_Printf("%s : \"%s\"\n", G_KeynumToString(key), bindtable[key]);
    any = true;
  }
  if (!any) CONS_Printf("(empty)\n");
}

}  // namespace

void CONS_Bind_f() {
  const size_t argc = COM_Argc();
  if (argc != 2 && argc != 3) {
    ListBindings();
    return;
  }

  // Key names of the "KEY<number>" form can name any number; only real key
  // codes have a slot.
  const INT32 key = G_KeyStringtoNum(COM_Argv(1));
  if (key <= 0 || key >= NUMBINDKEYS) {
    CONS_Alert(CONS_NOTICE, "Invalid key name\n");
    return;
  }

  if (bindtable[key]) {
    Z_Free(bindtable[key]);
    bindtable[key] = nullptr;
  }
  if (argc == 3) bindtable[key] = Z_StrDup(COM_Argv(2));
}
