/*
 * Passes the arguments after the program name to the engine and returns its result.
 */
#include <string>
#include <vector>

#include "app/engine.h"

int main(int argc, char** argv) {
  return tavro::app::runEngine(std::vector<std::string>(argv + 1, argv + argc));
}
