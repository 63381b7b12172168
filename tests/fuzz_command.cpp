// Fuzz target: arbitrary text through the command buffer, immediate
// execution, the tokenizer and the level-script runner, with aliases,
// waits and variables about.
#include <cstddef>
#include <cstdint>
#include <string>

#include <cstring>

#include "command.h"
#include "console.h"
#include "cvar.h"

namespace {

const CV_PossibleValue_t fuzz_range[] = {{-5, "MIN"}, {5, "MAX"}, {0, nullptr}};
consvar_t fuzz_plain = {"fz_plain", "text", CV_SAVE};
consvar_t fuzz_ranged = {"fz_range", "0", 0, fuzz_range};
consvar_t fuzz_onoff = {"fz_onoff", "On", 0, CV_OnOff};
consvar_t fuzz_float = {"fz_float", "1.0", CV_FLOAT};

void Args_f() {
  // Touch every argument so that a bad pointer shows up under the sanitizers.
  size_t total = 0;
  for (size_t i = 0; i < COM_Argc(); i++) total += std::string(COM_Argv(i)).size();
  if (const char *rest = COM_Args()) total += std::string(rest).size();
  (void)total;
}

void Init() {
  COM_Init();
  COM_AddCommand("fz", Args_f);
  for (consvar_t *v : {&fuzz_plain, &fuzz_ranged, &fuzz_onoff, &fuzz_float}) CV_RegisterVar(v);
}

}  // namespace

// Aliases and registered names stay for the life of the program by design,
// so leak checks after each input only cost time.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool initialised = (Init(), true);
  (void)initialised;

  // Commands are C strings: the input is cut at its first NUL.
  const std::string text(reinterpret_cast<const char *>(data), size);
  const char *line = text.c_str();
  // Reading arbitrary files of the machine is not what is tested here.
  if (strcasestr(line, "exec")) return 0;

  COM_ExecuteString(line);
  COM_ImmedExecute(line);
  COM_BufAddText(line);
  for (int i = 0; i < 4; i++) COM_BufExecute();
  COM_BufInsertText(line);
  // A level's script lump: taken by its length, NULs and all.
  COM_QueueLevelScript(reinterpret_cast<const char *>(data), size);
  COM_RunLevelScripts();

  // Start the next input afresh.
  VS_Clear(&com_text);
  com_wait = 0;
  return 0;
}
