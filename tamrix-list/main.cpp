// tamrix-list: the reflection list of a crystal structure, for tamrix to simulate.

#include <iostream>
#include <string>
#include <vector>

#include "run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tamrix_list::run_tamrix_list(args, std::cout, std::cerr);
}
