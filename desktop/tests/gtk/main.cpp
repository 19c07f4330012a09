// The window tests' program: GTK first, then the cases its ctest entry
// selects.
#include "gtk/support/window_fixture.h"

int main(int argc, char** argv) { return app_lib::gtk::testing::run_all_tests(argc, argv); }
