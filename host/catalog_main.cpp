// Prints the command catalogue as JSON; the interface's typed client is generated from it.
#include <iostream>

#include "host/app.h"

int main() {
  lomaru::host::App app;
  lomaru::host::install_app(app, {}, nullptr);
  std::cout << app.commands.catalogue().dump(2) << "\n";
  return 0;
}
