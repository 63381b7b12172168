// Watches the linedef executor runs through their debug trace: while a
// recorder lives, every P_LinedefExecute call prints its tag into a
// temporary file that the recorder reads back.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "qtypes.h"

namespace executorlog {

class Recorder {
 public:
  Recorder();
  ~Recorder();
  Recorder(const Recorder &) = delete;
  Recorder &operator=(const Recorder &) = delete;

  // The tags of the runs since the start or the last Clear, in order.
  std::vector<INT32> Tags() const;
  // Everything printed since the start or the last Clear.
  std::string Text() const;
  void Clear();

 private:
  FILE *file_;
  FILE *savedfile_;
  INT32 saveddebug_;
};

}  // namespace executorlog
