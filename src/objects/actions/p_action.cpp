// The replaced-action flags of the action table.
#include "p_action.h"

#include <cctype>
#include <unordered_map>
#include <vector>

#include "info.h"

namespace {

bool SameName(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// The row of the built-in action of that name, or -1.
INT32 RowOf(const char *name) {
  if (!name) return -1;
  for (INT32 i = 0; actionpointers[i].action; ++i)
    if (SameName(actionpointers[i].name, name)) return i;
  return -1;
}

std::vector<UINT8> &Flags() {
  static std::vector<UINT8> flags = [] {
    size_t n = 0;
    while (actionpointers[n].action) ++n;
    return std::vector<UINT8>(n, 0);
  }();
  return flags;
}

INT32 numreplaced = 0;

}  // namespace

void P_SetActionReplaced(const char *name, boolean replaced) {
  const INT32 row = RowOf(name);
  if (row < 0 || actionpointers[row].action == A_InfoState) return;
  UINT8 &flag = Flags()[row];
  if ((flag != 0) == (replaced != 0)) return;
  flag = replaced ? 1 : 0;
  numreplaced += replaced ? 1 : -1;
}

boolean P_ActionReplaced(const char *name) {
  if (numreplaced == 0) return false;
  // Each call site passes the same literal every time: its row is looked up
  // by name once and then found by address.
  static std::unordered_map<const char *, INT32> rows;
  auto it = rows.find(name);
  if (it == rows.end()) it = rows.emplace(name, RowOf(name)).first;
  return it->second >= 0 && Flags()[it->second] != 0;
}

void P_ClearActionReplacements() {
  for (UINT8 &flag : Flags()) flag = 0;
  numreplaced = 0;
}
