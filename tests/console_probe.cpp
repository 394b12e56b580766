// A test-only program that drives the console layer over the system's real
// console, for the end-to-end tests of the parts that zscheck itself does
// not reach on every run (key reading, the choice prompt, the window).
//
//   console_probe window   writes "Fenster: <NoWindow> <width> <height>"
//   console_probe ask      asks "Frage? " with AskChoice("jn", j, n) and
//                          writes "Antwort: <code unit in hex>"
//   console_probe keys N   reads N characters with ReadKeyChar and writes
//                          "Taste: <code unit in hex>" for each
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LxKonsole/konsole.h"
#include "common/ustring.h"
#include "platform/process.h"

namespace {

std::u16string Hex(char16_t c) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(c));
  return FromAscii(text);
}

}  // namespace

int main(int argc, char** argv) {
  platform::InitializeProcess(argc, argv);
  ConsoleStartup();
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "window") {
    ConsoleWriteLn(FromAscii("Fenster: " + std::to_string(NoWindow ? 1 : 0) + " " +
                             std::to_string(WindowWidth) + " " + std::to_string(WindowHeight)));
  } else if (command == "ask") {
    ConsoleWrite(u"Frage? ");
    const char16_t answer = AskChoice(u"jn", u'j', u'n');
    ConsoleWriteLn(u"");
    ConsoleWriteLn(u"Antwort: " + Hex(answer));
  } else if (command == "keys" && argc > 2) {
    for (int n = std::atoi(argv[2]); n > 0; --n) ConsoleWriteLn(u"Taste: " + Hex(ReadKeyChar()));
  } else {
    return 2;
  }
  return 0;
}
