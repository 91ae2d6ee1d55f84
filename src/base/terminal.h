#pragma once
// Which of the standard streams are terminals, and whether two are the same terminal.

namespace tamrix {

[[nodiscard]] bool is_terminal(int fd);

// Both descriptors are terminals and they are one device: what is typed on the first is echoed
// where the second writes.
[[nodiscard]] bool same_terminal(int a, int b);

}  // namespace tamrix
