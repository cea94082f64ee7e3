/*
 * Combines fixed Linux values with uname's machine and release strings, which stay empty if that
 * call fails.
 */
#include "shell/os_info.h"

#include <sys/utsname.h>

namespace tavlin::shell {

JsonValue os_info() {
  struct utsname u {};
  uname(&u);
  return JsonValue{{"platform", "linux"}, {"type", "linux"},   {"family", "unix"},
                   {"arch", u.machine},   {"version", u.release}, {"eol", "\n"},
                   {"exeExtension", ""}};
}

}  // namespace tavlin::shell
