#include "app/params.h"
#include "app/quorvane_app.h"

int main(int argc, char** argv) {
  // Take the command line before the toolkit removes its own options from it.
  std::string commandLine = JoinArguments(argc, argv);
  CQuorvaneApp app(argc, argv, std::move(commandLine));
  return app.InitInstance();
}
