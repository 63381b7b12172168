// The HUDITEM block: where an item of the status overlay is drawn.
#include <cstring>
#include <vector>

#include "kdf_internal.h"
#include "m_misc.h"
#include "st_stuff.h"

void readhuditem(kdffile_t *f, INT32 num) {
  std::vector<char> buf(MAXLINELEN);
  kdfline_t l;
  while (myfgets(buf.data(), buf.size(), f)) {
    if (!kdf_equalsform(buf.data(), &l)) break;
    if (l.skip) continue;
    strupr(l.value);
    const INT32 n = kdf_atoi(l.value);
    if (std::strcmp(l.key, "X") == 0)
      hudinfo[num].x = n;
    else if (std::strcmp(l.key, "Y") == 0)
      hudinfo[num].y = n;
    else
      kdf_warning("HUD item %d: unknown word '%s'", num, l.key);
  }
}
