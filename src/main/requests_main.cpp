// tavlin-requests: drives the request processor from a pipe. Each line of
// standard input is one request text; each reply is written as one line and
// flushed at once, so a caller can wait for it before sending the next.
#include <cstdio>
#include <iostream>
#include <string>

#include "heap_tuning.h"
#include "processor/processor.h"

int main() {
  tavlin::app::tune_heap_growth();
  std::ios::sync_with_stdio(false);
  tavlin::processor::Processor processor;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string reply = processor.process(line);
    reply.push_back('\n');
    if (std::fwrite(reply.data(), 1, reply.size(), stdout) != reply.size() || std::fflush(stdout) != 0) return 1;
  }
  return 0;
}
